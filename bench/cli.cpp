// The command-line tool against the running application on a private
// session bus: `tandro FILE` from process start to the acknowledged request
// beside one `dbus-send --print-reply` call to the application's name (the
// least any process does to reach it), and `tandro --check` over 1,000 files.
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace tandro;

namespace {

// Sorts its own copy, so the caller's order stays. An even count gives the upper middle value: 4,
// 1, 3, 2 sorts to 1, 2, 3, 4 and index 2 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Found from the benchmark's own executable, so the working directory does not matter.
QString bundleDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle");
}

// A private bus with the application running on it. The constructor works in steps, each needing
// the one before: the bus, its address, the document, the application. It returns early when one
// fails, which leaves `ready` false, so check that before timing anything.
struct Session {
    QProcess daemon;
    QProcess app;
    QString address;
    QTemporaryDir dir;
    QString file;
    bool ready = false;

    Session()
    {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000))
            return;
        // The daemon prints its address as one line; the line break must not end up in the
        // environment variable.
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        file = dir.path() + QStringLiteral("/bench.md");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write("# Bench\n");
        out.close();
        // Needs `address` to be set already, or the application would not find this bus.
        app.setProcessEnvironment(environment());
        app.setStandardErrorFile(QProcess::nullDevice());
        app.start(bundleDirectory() + QStringLiteral("/tandro"), {});
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("bench"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            // A started process cannot take requests yet; its name on the bus shows that it can be
            // reached. Asked every 50 ms for up to 30 seconds.
            if (bus.interface() && bus.interface()->isServiceRegistered(CLIRequestWire::serviceName()).value()) {
                ready = true;
                break;
            }
            QThread::msleep(50);
        }
    }
    // The application ends first, while the bus it is connected to still runs.
    ~Session()
    {
        app.terminate();
        app.waitForFinished(10000);
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
    // The caller's environment with the bus address replaced, so the application and the timed
    // programs meet on the private bus. The offscreen platform needs no display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    // Milliseconds from start to exit; negative when it failed.
    double time(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        // A run counts as failed when it takes over a minute or exits with a code other than 0.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return -1;
        return timer.nsecsElapsed() / 1e6;
    }
    // Built on the first call and reused afterwards. The benchmark asks for it before its loop, so
    // starting the application is not part of the measured time.
    static Session &shared()
    {
        static Session session;
        return session;
    }
};

// Each iteration runs both programs one after the other, so the time the library reports covers
// the two together; the counters give them separately.
void BM_OpenInRunningApplication(benchmark::State &state)
{
    Session &session = Session::shared();
    if (!session.ready) {
        state.SkipWithError("the application did not start on the private bus");
        return;
    }
    // Empty when dbus-send is not installed; its counter is then left out rather than shown as 0.
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    // Medians: on a loaded machine a mean is mostly its outliers.
    std::vector<double> cli;
    std::vector<double> send;
    for (auto _ : state) {
        cli.push_back(session.time(bundleDirectory() + QStringLiteral("/tandro-cli"), {session.file}));
        if (!dbusSend.isEmpty())
            send.push_back(session.time(dbusSend, {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                   QStringLiteral("--dest=") + CLIRequestWire::serviceName(),
                                                   CLIRequestWire::objectPath(),
                                                   QStringLiteral("org.freedesktop.DBus.Peer.Ping")}));
    }
    state.counters["cli_open_ms"] = median(cli);
    if (!send.empty())
        state.counters["dbus_send_ms"] = median(send);
}

// One process gets all the paths as arguments, so its start is spread over the files. They are
// written before the loop and stay out of the timing.
void BM_CheckThousandFiles(benchmark::State &state)
{
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("--check")};
    for (int i = 0; i < 1000; ++i) {
        const QString path = dir.path() + QStringLiteral("/file%1.md").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write("# Title\n\nSome text with a [link](other.md).\n");
        arguments.append(path);
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(bundleDirectory() + QStringLiteral("/tandro-cli"), arguments);
        process.waitForFinished(120000);
        total += timer.nsecsElapsed() / 1e6;
        ++runs;
    }
    // Mean per run, then per file: three runs of 500 ms each total 1500, which gives 500 per run
    // and 0.5 ms per file.
    state.counters["check_per_file_ms"] = total / runs / 1000;
}

} // namespace

// With 15 iterations the median is the eighth smallest time (index 7).
BENCHMARK(BM_OpenInRunningApplication)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_CheckThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, as they ask it for the executable's folder.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
