#pragma once

#include "tandro/App/AppStores.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Bookmarks/BookmarkManagerModel.h"
#include "tandro/CommandLine/AppCLIRequestReceiver.h"
#include "tandro/Desktop/DesktopRecentFiles.h"
#include "tandro/Menus/MainMenuHost.h"
#include "tandro/Panels/HostedPanelPresenter.h"
#include "tandro/QuickOpen/QuickOpenCoordinator.h"
#include "tandro/Windows/ViewerWindowManagerHost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace tandro {

class AppUpdaterController;
class CLIInstallUI;
class CLIShimCoordinator;
class DesktopNotifications;
class DocumentOpener;
class MainMenuCoordinator;
class HostedPanelPresenter;
class SessionRestorer;
class UpdateUI;
class UserDefaults;
class ViewerDocumentWindow;
class ViewerWindowManager;
class ViewerPageWarmUp;

// The application's spine: builds the shared stores, the window manager,
// the document opener, the session restorer and the command-line request
// receiver once, in that order, and owns them for the life of the process;
// drives the start, the files the desktop hands over and the quit; and
// answers the application-wide commands. The main menu, quick open, the
// hosted panels, the update checker and the command-line link installer
// come with their own components, which fill the slots marked below.
//
// There is no dock on this desktop: a running application without a window
// could not be reached. So closing the last tab window saves the session and
// quits, as Quit and the end of the desktop session do, and a start with
// nothing to restore and no file opens a blank tab. Main thread only.
class AppDelegate final : public QObject,
                          public AppCLIRequestHost,
                          public MainMenuHost,
                          public QuickOpenHost,
                          public BookmarkManagerHost,
                          public HostedPanelCommandHost,
                          public ViewerWindowManagerHost {
    Q_OBJECT

public:
    // `desktopRecents` (none: the desktop's recent list is left alone) is
    // kept for the life of the delegate.
    AppDelegate(UserDefaults &defaults, std::unique_ptr<DesktopRecentFiles> desktopRecents,
                const ViewerGitServices &git, QObject *parent = nullptr);
    ~AppDelegate() override;

    AppStores &stores() { return *m_stores; }
    ViewerWindowManager &windowManager() { return *m_windowManager; }
    DocumentOpener &documentOpener() { return *m_documentOpener; }
    SessionRestorer &sessionRestorer() { return *m_sessionRestorer; }
    AppCLIRequestReceiver &cliRequestReceiver() { return *m_cliRequestReceiver; }
    AppUpdaterController &updater() { return *m_updater; }

    // Before anything opens: the saved session is read.
    void applicationWillFinishLaunching();
    // The launch: the recent documents seeded once from the desktop's list,
    // the session restored (its paths checked off the main thread first),
    // the files given at start opened one after another, a blank tab when
    // nothing shows, and recent repositories pruned in the background.
    // `launchFinished` follows.
    void applicationDidFinishLaunching(const QStringList &files);
    // Files the desktop hands over: one after another, each in its window.
    void openFiles(const QStringList &paths);

    // What is saved when the application ends (the main window's file as the
    // active file, the tab group of every repository window, the layout of
    // the tab windows), asked of the session's one writer, the window
    // manager's session sync. The desktop session asks for it before it ends.
    void saveSession();
    // Has the session saved and frozen, once: windows closing afterwards
    // change nothing in it.
    void terminate();
    // Terminates, then ends the event loop (Quit, the end of the desktop
    // session, a termination signal).
    void quit();

    // Application-wide commands.
    void showOpenPanel() override;
    void newWindowForTab(ViewerDocumentWindow *sender);
    void openViewer(const QString &path);
    void openHelp();
    void openGitHubIssues();
    void toggleHiddenFiles();
    void toggleChangedFilesOnly();
    void toggleSidebarTreeLayout();
    // The File menu's Quick Open item: the panel over the main window, or
    // closed when it is shown.
    void toggleQuickOpen();
    QuickOpenCoordinator &quickOpen() { return *m_quickOpen; }

    // Requests of the command-line tool and the desktop.
    void openRequestedPaths(const QStringList &paths, const CLIOpenOptions &options) override;
    void openFilesFromDesktop(const QStringList &paths) override;
    // Bookmarks every file first, then brings every window's bookmark state
    // up to date; no window opens.
    std::optional<QString> addBookmarksFromCommandLine(const QStringList &paths) override;
    // An alert over the main window.
    // Brings the main window forward.
    void activate() override;

    // What the main menu asks of the application: its commands
    // (`CommandScope::application`). The three sidebar items of the View
    // menu follow the main window's viewer window. The panels ask which
    // commands there are too.
    bool offers(Command command) const override;
    void perform(Command command, ViewerDocumentWindow *front) override;
    // HostedPanelCommandHost: a key pressed in a panel acts as it does in
    // the main window.
    void performFromPanel(Command command) override;
    CommandState itemState(Command command, ViewerDocumentWindow *front) const override;
    void openFileFromMenu(const QString &path) override;
    void openRecentRepository(const RecentRepositoryEntry &entry) override;
    // What quick open asks: the main window, and the opener for a choice
    // made without a viewer window.
    ViewerWindowController *activeViewerWindow() override;
    BlankTabWindowController *activeBlankTab() override;
    void openWithoutViewer(const QString &path) override;
    // A bookmark opened from the bookmark manager.
    void openBookmark(const QString &path) override;
    // What the window manager asks: the missing-file alert over the active
    // window, and files dropped on a window opened as tabs beside it.
    void presentFileNotFound(const QString &path, std::function<void()> removeBookmark) override;
    void openDroppedFiles(const QStringList &paths, ViewerDocumentWindow *window) override;

signals:
    void launchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How each of the application's commands is carried out, offered and shown.
    struct ApplicationCommand;
    static const ApplicationCommand *applicationCommand(Command command);

    void seedRecentDocuments();
    void pruneRecentRepositories();
    // The launch once the session is back.
    void continueLaunching(const QStringList &files);
    void finishLaunching();
    bool hasDocumentWindows() const;

    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<UpdateUI> m_updateUI;
    std::unique_ptr<AppUpdaterController> m_updater;
    std::unique_ptr<DesktopRecentFiles> m_desktopRecents;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<ViewerWindowManager> m_windowManager;
    std::unique_ptr<DocumentOpener> m_documentOpener;
    std::unique_ptr<SessionRestorer> m_sessionRestorer;
    std::unique_ptr<QuickOpenCoordinator> m_quickOpen;
    std::unique_ptr<HostedPanelPresenter> m_hostedPanels;
    std::unique_ptr<AppCLIRequestReceiver> m_cliRequestReceiver;
    std::unique_ptr<CLIInstallUI> m_cliInstallUI;
    std::unique_ptr<CLIShimCoordinator> m_cliShim;
    // Every tab window's menu bar; installed when launching finishes.
    std::unique_ptr<MainMenuCoordinator> m_mainMenu;
    std::unique_ptr<ViewerPageWarmUp> m_pageWarmUp;
    bool m_terminated = false;
    bool m_quitting = false;
};

} // namespace tandro
