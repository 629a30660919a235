/*
 * Hands an open request to an application that already runs, or starts one first, and turns the
 * outcome into an exit status. launch() fills an Environment with the real process launcher, bus
 * calls and file reader; run() reaches processes and the bus only through it, so substitutes can
 * drive every decision. run() makes the paths absolute and checks the request against the wire
 * bounds before it looks for an instance, so a request that breaks a bound starts nothing.
 */
#include "TandroCLI/CLIAppLauncher.h"

#include "TandroCLI/CLIRequestForwarder.h"
#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Requests/CLIRequestBus.h"
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace tandro {

ProcessLaunching::Result DefaultProcessLauncher::launchApp(const QString &appPath)
{
    QProcess process;
    process.setProgram(appPath);
    process.setStandardInputFile(QProcess::nullDevice());
    // Not the tool's streams: the viewer outlives the tool, and a closed pipe
    // (tandro a.md | head) must not end it.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A session of its own: closing the terminal does not close the viewer.
    process.setChildProcessModifier([] { ::setsid(); });
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        const QString error = process.errorString();
        return {error.isEmpty() ? QStringLiteral("the program could not be started") : error, 0};
    }
    // Success means only that the program started. Nothing waits for it, so there is no exit
    // status to pass on, and a program that dies right away can show up in run() only as the
    // timeout.
    return {std::nullopt, 0};
}

QString CLIAppLauncher::appPath()
{
    if (const auto executable = AppVersion::actualExecutablePath())
        return QFileInfo(*executable).absolutePath() + QStringLiteral("/tandro");
    // Used when the executable's own path cannot be determined.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tandro");
}

int CLIAppLauncher::run(const QStringList &paths, const CLIOpenOptions &options, const Environment &environment)
{
    QElapsedTimer monotonic;
    monotonic.start();
    // The fallback clock holds `monotonic` by reference, so it must not outlive this call.
    const auto clock = environment.clock
                           ? environment.clock
                           : std::function<double()>([&monotonic] { return monotonic.nsecsElapsed() / 1e9; });
    const auto sleep = environment.sleep ? environment.sleep : std::function<void(double)>([](double seconds) {
        // 0.1 s becomes 100000 microseconds. Negative values are raised to 0 first, because
        // converting a negative double to an unsigned type is undefined.
        QThread::usleep(static_cast<unsigned long>(std::max(0.0, seconds) * 1e6));
    });

    // The running application has a working directory of its own, so relative paths are resolved
    // here: from /home/me, "../docs/./a.md" becomes "/home/docs/a.md".
    QStringList standardized;
    for (const QString &path : paths)
        standardized.append(QDir::cleanPath(QDir::current().absoluteFilePath(path)));

    const bool fileOnlyOptions = options.showLineNumbers || options.displayMode || options.line;
    // std::all_of is true for an empty list, hence the separate test. One path that is not a
    // directory is enough to suppress the warning, and the options stay in the request either way.
    if (fileOnlyOptions && !standardized.isEmpty() &&
        std::all_of(standardized.begin(), standardized.end(), environment.isDirectory))
        environment.writeError(QStringLiteral("warning: --source/--preview/--diff, --line-numbers/--no-line-numbers "
                                              "and --line apply to files only; ignored for folders.\n"));

    // A request the application would refuse is not sent: say which bound it
    // breaks rather than that forwarding failed.
    if (const std::optional<QString> bound = CLIRequestWire::brokenBound(CLIRequest::open(standardized, options))) {
        environment.writeError(QStringLiteral("Cannot hand the paths to the application: ") + *bound +
                               QStringLiteral(".\n"));
        return 1;
    }

    // Options without paths still count as something to forward; only a bare call merely activates
    // or starts the application.
    const bool nothingToOpen = standardized.isEmpty() && options == CLIOpenOptions();
    const auto forwardNow = [&] {
        if (environment.forward(standardized, options))
            return 0;
        environment.writeError(QStringLiteral("Failed to forward to the running instance.\n"));
        return 1;
    };

    if (environment.isInstanceRunning()) {
        if (nothingToOpen) {
            environment.activate();
            return 0;
        }
        return forwardNow();
    }

    const QString app = environment.resolveAppPath();
    const ProcessLaunching::Result launched = environment.processLauncher->launchApp(app);
    if (launched.error) {
        environment.writeError(QStringLiteral("Failed to launch app at ") + app + QStringLiteral(": ") +
                               *launched.error + QLatin1Char('\n'));
        return 1;
    }
    if (launched.status != 0) {
        environment.writeError(QStringLiteral("Failed to launch app at ") + app +
                               QStringLiteral(": open exited with status ") + QString::number(launched.status) +
                               QStringLiteral(". The app bundle may be missing or damaged.\n"));
        return launched.status;
    }
    if (nothingToOpen)
        return 0;
    // The time starts after the launch call has returned, so a slow start of the process does not
    // eat into it.
    const double deadline = clock() + environment.pollTimeout;
    while (clock() < deadline) {
        // Sleeps before it looks, since no instance was found just before the launch. With the
        // defaults this gives about 100 looks in 10 s, and the first hit settles the result: a
        // failed forward does not resume the polling.
        sleep(environment.pollInterval);
        if (environment.isInstanceRunning())
            return forwardNow();
    }
    environment.writeError(QStringLiteral("Timed out waiting for app to launch.\n"));
    return 1;
}

int CLIAppLauncher::launch(const QStringList &paths, const CLIOpenOptions &options)
{
    DefaultProcessLauncher launcher;
    DBusRequestTransport transport;
    DefaultFileReader fileReader;
    Environment environment;
    // The environment borrows the launcher, transport and reader by address or reference. This
    // holds because run() returns before these locals go.
    environment.processLauncher = &launcher;
    environment.isInstanceRunning = [] { return CLIRequestBus::runningInstancePid().has_value(); };
    environment.forward = [&](const QStringList &forwarded, const CLIOpenOptions &forwardedOptions) {
        // The application brings itself forward after opening.
        return CLIRequestForwarder::forward(forwarded, forwardedOptions, transport);
    };
    environment.activate = [] { CLIRequestBus::activate(); };
    environment.resolveAppPath = &CLIAppLauncher::appPath;
    environment.isDirectory = [&](const QString &path) { return fileReader.directoryExists(path); };
    environment.writeError = [](const QString &text) {
        const QByteArray bytes = encodeFileName(text);
        // Standard output is buffered, so it is flushed first to keep earlier output ahead of the
        // message.
        std::fflush(stdout);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    };
    return run(paths, options, environment);
}

} // namespace tandro
