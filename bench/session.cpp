// What a saved session costs at start: `tandro FILE` until its window is
// drawn (single_file_ms), and `tandro` with a saved session of twenty tabs in
// two windows until the window in front is drawn (restore_20_tabs_ms), with
// the memory of the application's whole process tree (its page processes
// too) at that moment (restore_memory_MB, beside single_file_MB). The tabs
// behind others load only when shown, so the restore should cost little more
// than one file: restore_20_tabs_ms <= 1.3 x single_file_ms, and
// restore_memory_MB <= single_file_MB + 20 x 5 MB.
//
// A large session, 300 tabs in three windows: the main loop's longest stall
// from its first turn until the session is back, its window in front drawn
// and a second more (restore_300_tabs_longest_stall_ms, goal under 100), the
// time until then (restore_300_tabs_ms, the second included) with the
// memory of the process tree (restore_300_tabs_MB), and how long a
// termination signal sent as soon as the window in front is drawn takes to
// end the application (quit_during_restore_ms).
#include "bench/BenchSupport.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/FirstWindowReport.h"
#include "tandro/Session/SessionLayout.h"
#include "tandro/Session/SessionStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>

using namespace tandro;

namespace {

// The environment of a start with fresh settings from `prepare`.
QProcessEnvironment freshStart(const QString &home, const QString &busAddress,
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
    return environment;
}

QString application()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/tandro");
}

// Starts the application with fresh settings from `prepare`, until it says
// its window in front is drawn; then ends it.
std::optional<bench::LineSeen> startUntilDrawn(const QStringList &arguments, const QString &home,
                                               const QString &busAddress,
                                               const std::function<void(UserDefaults &)> &prepare)
{
    return bench::runUntilLine(application(), arguments, freshStart(home, busAddress, prepare),
                               FirstWindowReport::line);
}

// Starts the application on a saved session until it reports its longest
// main-loop stall (in the line seen's output); then ends it.
std::optional<bench::LineSeen> restoreUntilStallReport(const QString &home, const QString &busAddress,
                                                       const std::function<void(UserDefaults &)> &prepare)
{
    QProcessEnvironment environment = freshStart(home, busAddress, prepare);
    environment.insert(QStringLiteral("TANDRO_REPORT_STALLS"), QStringLiteral("1"));
    return bench::runUntilLine(application(), {}, environment, FirstWindowReport::stallLine);
}

double stallMs(const QByteArray &output)
{
    const qsizetype from =
        output.indexOf(FirstWindowReport::stallLine) + qsizetype(qstrlen(FirstWindowReport::stallLine));
    return output.mid(from, output.indexOf('\n', from) - from).toDouble();
}

// Starts the application on a saved session and sends it a termination
// signal once its window in front is drawn: the milliseconds until it ended
// (none when it did not within ten seconds).
std::optional<double> quitDuringRestore(const QString &home, const QString &busAddress,
                                        const std::function<void(UserDefaults &)> &prepare)
{
    QProcess process;
    process.setProcessEnvironment(freshStart(home, busAddress, prepare));
    process.setReadChannel(QProcess::StandardError);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(application(), {});
    QByteArray seen;
    while (clock.elapsed() < 120000 && process.state() != QProcess::NotRunning &&
           !seen.contains(FirstWindowReport::line)) {
        process.waitForReadyRead(20);
        seen += process.readAllStandardError();
    }
    std::optional<double> result;
    if (process.state() != QProcess::NotRunning) {
        QElapsedTimer quitting;
        quitting.start();
        process.terminate();
        if (process.waitForFinished(10000))
            result = double(quitting.nsecsElapsed()) / 1e6;
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    return result;
}

// What a run starts from: a session bus of its own and `count` documents in
// a fresh home; none (the state says why) without the application or a bus.
struct Setup {
    bench::PrivateBus bus;
    QTemporaryDir home;
    QStringList files;
};

std::unique_ptr<Setup> setUp(benchmark::State &state, int count)
{
    if (!QFileInfo::exists(application())) {
        state.SkipWithError("the application is not built");
        return nullptr;
    }
    auto setup = std::make_unique<Setup>();
    if (setup->bus.address.isEmpty()) {
        state.SkipWithError("no dbus-daemon for a session bus of our own");
        return nullptr;
    }
    const QString docs = QDir(setup->home.path()).canonicalPath() + QStringLiteral("/docs");
    QDir().mkpath(docs);
    for (int i = 0; i < count; ++i) {
        setup->files.append(docs + QStringLiteral("/doc%1.md").arg(i));
        QFile out(setup->files.last());
        out.open(QIODevice::WriteOnly);
        out.write(bench::markdown(i));
    }
    return setup;
}

void BM_Session(benchmark::State &state)
{
    const std::unique_ptr<Setup> setup = setUp(state, 20);
    if (!setup)
        return;
    const QStringList &files = setup->files;
    const QTemporaryDir &home = setup->home;
    const bench::PrivateBus &bus = setup->bus;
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

void BM_SessionLarge(benchmark::State &state)
{
    const std::unique_ptr<Setup> setup = setUp(state, 300);
    if (!setup)
        return;
    const QStringList &files = setup->files;
    const QTemporaryDir &home = setup->home;
    const bench::PrivateBus &bus = setup->bus;
    // Three windows of a hundred tabs, a tab of the first one in front.
    const auto largeSession = [&](UserDefaults &defaults) {
        SessionStore session(defaults);
        for (const QString &file : files)
            session.noteOpened(file);
        session.noteActive(files[50]);
        QList<SessionTabGroup> groups;
        for (int window = 0; window < 3; ++window)
            groups.append(
                SessionTabGroup{files.mid(window * 100, 100), files[window * 100 + 50],
                                QStringLiteral("%1 %2 1100 760").arg(40 + 60 * window).arg(30 + 40 * window)});
        session.saveLayout(SessionLayout{groups});
    };

    std::vector<double> stall;
    std::vector<double> restore;
    std::vector<double> restoreMB;
    std::vector<double> quit;
    for (auto _ : state) {
        const auto large = restoreUntilStallReport(home.path(), bus.address, largeSession);
        const auto quitMs = quitDuringRestore(home.path(), bus.address, largeSession);
        if (!large || !quitMs) {
            state.SkipWithError("tandro never reported its restore, or did not end on a termination signal");
            return;
        }
        state.SetIterationTime(large->ms / 1000);
        stall.push_back(stallMs(large->output));
        restore.push_back(large->ms);
        restoreMB.push_back(large->mb);
        quit.push_back(*quitMs);
    }
    using bench::median;
    state.counters["restore_300_tabs_longest_stall_ms"] = median(stall);
    state.counters["restore_300_tabs_ms"] = median(restore);
    state.counters["restore_300_tabs_MB"] = median(restoreMB);
    state.counters["quit_during_restore_ms"] = median(quit);
}
BENCHMARK(BM_SessionLarge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
