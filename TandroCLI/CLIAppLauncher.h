#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tandro {

// Starts the application.
class ProcessLaunching {
public:
    struct Result {
        std::optional<QString> error; // set when it could not be started
        int status = 0;               // the starter's status otherwise
    };
    virtual ~ProcessLaunching() = default;
    virtual Result launchApp(const QString &appPath) = 0;
};

// Starts the program directly (no shell), detached in a session of its own,
// with no arguments: the request follows over the bus.
class DefaultProcessLauncher final : public ProcessLaunching {
public:
    Result launchApp(const QString &appPath) override;
};

// The tool's default action: open the paths in the running application, or
// start it, wait for it to own its name, and then hand it the request.
namespace CLIAppLauncher {

struct Environment {
    ProcessLaunching *processLauncher = nullptr;
    std::function<bool()> isInstanceRunning;
    std::function<bool(const QStringList &paths, const CLIOpenOptions &options)> forward;
    std::function<void()> activate;
    std::function<QString()> resolveAppPath;
    std::function<bool(const QString &)> isDirectory;
    double pollInterval = 0.1;
    double pollTimeout = 10;
    std::function<void(const QString &)> writeError;
    std::function<void(double)> sleep; // none: the real sleep
    std::function<double()> clock;     // none: the real monotonic clock, in seconds
};

// The exit status; every message goes through writeError.
int run(const QStringList &paths, const CLIOpenOptions &options, const Environment &environment);

// The application next to this tool (through /proc/self/exe, so the link on
// the PATH leads here too).
QString appPath();
// run() with the production collaborators.
int launch(const QStringList &paths, const CLIOpenOptions &options);

} // namespace CLIAppLauncher

} // namespace tandro
