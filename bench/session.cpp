// What a saved session costs at start: `tandro FILE` until its window is
// drawn (single_file_ms), and `tandro` with a saved session of twenty tabs in
// two windows until the window in front is drawn (restore_20_tabs_ms), with
// the memory of the application's whole process tree (its page processes
// too) at that moment (restore_memory_MB, beside single_file_MB). The tabs
// behind others load only when shown, so the restore should cost little more
// than one file: restore_20_tabs_ms <= 1.3 x single_file_ms, and
// restore_memory_MB <= single_file_MB + 20 x 5 MB.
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
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

using namespace tandro;

namespace {

QByteArray markdown(int index)
{
    QByteArray text = "# Document " + QByteArray::number(index) + "\n\n";
    for (int section = 1; section <= 40; ++section) {
        text += "## Section " + QByteArray::number(section) + "\n\n";
        text += "Some *Markdown* text with `code`, a [link](https://example.com) and more words to read.\n\n";
    }
    return text;
}

// Resident memory of a process and all its descendants, in MB.
double processTreeMB(qint64 root)
{
    std::map<long, long> parentOf;
    std::map<long, long> rssKiB;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const long pid = entry.toLong(&ok);
        if (!ok)
            continue;
        std::ifstream status("/proc/" + entry.toStdString() + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0)
                parentOf[pid] = std::stol(line.substr(5));
            else if (line.rfind("VmRSS:", 0) == 0)
                rssKiB[pid] = std::stol(line.substr(6));
        }
    }
    long total = 0;
    for (const auto &[pid, rss] : rssKiB) {
        for (long p = pid; p > 1; p = parentOf.count(p) ? parentOf[p] : 0) {
            if (p == root) {
                total += rss;
                break;
            }
        }
    }
    return double(total) / 1024.0;
}

// A session bus of the run's own: a tandro already running elsewhere must
// not be handed the file.
struct PrivateBus {
    PrivateBus()
    {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
    QProcess daemon;
    QString address;
};

struct Start {
    double ms = 0;
    double mb = 0;
};

// Starts the application with fresh settings from `prepare`, until it says
// its window in front is drawn; then ends it.
std::optional<Start> startUntilDrawn(const QStringList &arguments, const QString &home, const QString &busAddress,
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

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/tandro"), arguments);
    QByteArray seen;
    std::optional<Start> start;
    while (clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        seen += process.readAllStandardError();
        if (seen.contains(FirstWindowReport::line)) {
            start = Start{double(clock.nsecsElapsed()) / 1e6, processTreeMB(process.processId())};
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return start;
}

void BM_Session(benchmark::State &state)
{
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/tandro"))) {
        state.SkipWithError("the application is not built");
        return;
    }
    PrivateBus bus;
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
        out.write(markdown(i));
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
        const std::optional<Start> one = startUntilDrawn({files[19]}, home.path(), bus.address, [](UserDefaults &) {});
        const std::optional<Start> twenty = startUntilDrawn({}, home.path(), bus.address, twentyTabs);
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
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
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
