// What a saved session costs at start: `tandro FILE` until its window is
// drawn (single_file_ms), and `tandro` with a saved session of twenty tabs in
// two windows until the window in front is drawn (restore_20_tabs_ms), with
// the memory of the application's whole process tree (its page processes
// too) at that moment (restore_memory_MB, beside single_file_MB). The tabs
// behind others load only when shown, so the restore should cost little more
// than one file: restore_20_tabs_ms <= 1.3 x single_file_ms, and
// restore_memory_MB <= single_file_MB + 20 x 5 MB.
#include "bench/BenchSupport.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/FirstWindowReport.h"
#include "tandro/Session/SessionLayout.h"
#include "tandro/Session/SessionStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>

using namespace tandro;

namespace {

// Starts the application with fresh settings from `prepare`, until it says
// its window in front is drawn; then ends it.
std::optional<bench::LineSeen> startUntilDrawn(const QStringList &arguments, const QString &home,
                                               const QString &busAddress,
                                               const std::function<void(UserDefaults &)> &prepare)
{
    const QString config = home + QStringLiteral("/config");
    QDir(config).removeRecursively();
    {
        auto defaults = UserDefaults::makeWithFile(
            config + QStringLiteral("/tandro/") + QString::fromLatin1(AppBundle::identifier) + QStringLiteral(".json"));
        // The sidebar shown, as most people keep it.
        defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
        prepare(*defaults);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("TANDRO_REPORT_FIRST_WINDOW"), QStringLiteral("1"));
    return bench::runUntilLine(QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/tandro"), arguments,
                               environment, FirstWindowReport::line);
}

void BM_Session(benchmark::State &state)
{
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/tandro"))) {
        state.SkipWithError("the application is not built");
        return;
    }
    bench::PrivateBus bus;
    if (bus.address.isEmpty()) {
        state.SkipWithError("no dbus-daemon for a session bus of our own");
        return;
    }
    QTemporaryDir home;
    const QString docs = QDir(home.path()).canonicalPath() + QStringLiteral("/docs");
    QDir().mkpath(docs);
    QStringList files;
    for (int i = 0; i < 20; ++i) {
        files.append(docs + QStringLiteral("/doc%1.md").arg(i));
        QFile out(files.last());
        out.open(QIODevice::WriteOnly);
        out.write(bench::markdown(i));
    }
    // Two windows of ten tabs, the last tab of the second one in front.
    const auto twentyTabs = [&](UserDefaults &defaults) {
        SessionStore session(defaults);
        for (const QString &file : files)
            session.noteOpened(file);
        session.noteActive(files[19]);
        session.saveLayout(
            SessionLayout{{SessionTabGroup{files.mid(0, 10), files[0], QStringLiteral("40 30 1100 760")},
                           SessionTabGroup{files.mid(10, 10), files[19], QStringLiteral("120 90 1100 760")}}});
    };

    std::vector<double> single;
    std::vector<double> singleMB;
    std::vector<double> restore;
    std::vector<double> restoreMB;
    for (auto _ : state) {
        const auto one = startUntilDrawn({files[19]}, home.path(), bus.address, [](UserDefaults &) {});
        const auto twenty = startUntilDrawn({}, home.path(), bus.address, twentyTabs);
        if (!one || !twenty) {
            state.SkipWithError("tandro never reported its window drawn");
            return;
        }
        state.SetIterationTime(twenty->ms / 1000);
        single.push_back(one->ms);
        singleMB.push_back(one->mb);
        restore.push_back(twenty->ms);
        restoreMB.push_back(twenty->mb);
    }
    using bench::median;
    state.counters["single_file_ms"] = median(single);
    state.counters["restore_20_tabs_ms"] = median(restore);
    state.counters["ratio"] = median(restore) / median(single);
    state.counters["single_file_MB"] = median(singleMB);
    state.counters["restore_memory_MB"] = median(restoreMB);
}
BENCHMARK(BM_Session)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
