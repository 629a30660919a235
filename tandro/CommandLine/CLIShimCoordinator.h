#pragma once

#include "tandro/CommandLine/CLIInstaller.h"

#include <QObject>

namespace tandro {

class DesktopNotifications;

// What the user is told about the command-line link: one alert for each
// outcome of an install, a desktop notification for a stale link.
class CLIInstallPresenting {
public:
    virtual ~CLIInstallPresenting() = default;
    virtual void presentInstallSucceeded() = 0;
    virtual void presentInstallFailed() = 0;
    virtual void presentInstallBlockedByTranslocation() = 0;
    virtual void presentReinstallRecommended() = 0;
};

// The alerts as message boxes over the active window, the notification
// through the desktop's notification server.
class CLIInstallUI final : public CLIInstallPresenting {
public:
    explicit CLIInstallUI(const DesktopNotifications &notifications) : m_notifications(notifications) {}
    void presentInstallSucceeded() override;
    void presentInstallFailed() override;
    void presentInstallBlockedByTranslocation() override;
    void presentReinstallRecommended() override;

private:
    const DesktopNotifications &m_notifications;
};

// The application's entry points to the link: the Help menu's install
// action and the check at launch. The file-system work runs off the main
// thread; what the user sees comes back to it. Main thread.
class CLIShimCoordinator final : public QObject {
    Q_OBJECT

public:
    struct Paths {
        QString bundlePath;
        QString installPath;
    };
    // The running bundle and /usr/local/bin/tandro.
    static Paths systemPaths();

    explicit CLIShimCoordinator(CLIInstallPresenting &ui);
    CLIShimCoordinator(CLIInstallPresenting &ui, Paths paths, CLIInstaller installer = {}, QObject *parent = nullptr);

    // Installs, then shows exactly one alert for the outcome.
    void install();
    // Classifies the link; a link that is not ours (a file, or a link to
    // another copy of the application) is worth a notification, a missing
    // one is not. Nothing at all from a temporary mount.
    void notifyIfStale();

signals:
    // For whoever waits: the install's alert or the check's outcome was given.
    void installFinished();
    void staleCheckFinished(tandro::CLIShimStatus status);

private:
    CLIInstallPresenting &m_ui;
    Paths m_paths;
    CLIInstaller m_installer;
};

} // namespace tandro
