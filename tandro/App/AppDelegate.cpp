#include "tandro/App/AppDelegate.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/AppLinks.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroRenderKit/WebLayer/ViewerPageWarmUp.h"
#include "tandro/App/DocumentOpener.h"
#include "tandro/App/MainWindow.h"
#include "tandro/App/SessionRestorer.h"
#include "tandro/CommandLine/CLIShimCoordinator.h"
#include "tandro/Desktop/DesktopNotifications.h"
#include "tandro/Desktop/DesktopRecentFiles.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Menus/MainMenuCoordinator.h"
#include "tandro/Panels/HostedPanelPresenter.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarLayoutTransition.h"
#include "tandro/Updates/AppUpdaterController.h"
#include "tandro/Updates/UpdateUI.h"
#include "tandro/ViewerViews/FileNotFoundUI.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/ViewerWindowSessionSync.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace tandro {

namespace {

// How long after the start windows on another virtual desktop are brought
// to the current one.
constexpr int rescueDelayMs = 1000;

} // namespace

AppDelegate::AppDelegate(UserDefaults &defaults, std::unique_ptr<DesktopRecentFiles> desktopRecents,
                         const ViewerGitServices &git, QObject *parent)
    : QObject(parent), m_notifications(std::make_unique<DesktopNotifications>()),
      m_updateUI(std::make_unique<UpdateUI>(*m_notifications, AppVersion::version())),
      m_updater(std::make_unique<AppUpdaterController>(defaults, *m_updateUI)),
      m_desktopRecents(std::move(desktopRecents))
{
    m_updateUI->setController(m_updater.get());
    m_stores = std::make_unique<AppStores>(defaults, m_desktopRecents.get());
    m_windowManager = makeViewerWindowManager(*m_stores, git, this);
    m_documentOpener = std::make_unique<DocumentOpener>(*m_windowManager);
    m_sessionRestorer = std::make_unique<SessionRestorer>(m_stores->sessionStore, *m_windowManager,
                                                          std::make_shared<const DefaultFileReader>());
    m_quickOpen = std::make_unique<QuickOpenCoordinator>(
        *this, QuickOpenCoordinator::Dependencies{git.fileIndex, &m_stores->recentDocumentsStore,
                                                  &m_stores->bookmarkStore, &m_stores->displayDefaults});
    m_hostedPanels = std::make_unique<HostedPanelPresenter>(defaults, m_stores->codeFontPreference,
                                                            m_stores->csvNumberFormatPreference,
                                                            m_stores->bookmarkStore, this, m_windowManager.get(), this);
    m_cliRequestReceiver = std::make_unique<AppCLIRequestReceiver>(*this);
    m_cliInstallUI = std::make_unique<CLIInstallUI>(*m_notifications);
    m_cliShim = std::make_unique<CLIShimCoordinator>(*m_cliInstallUI);
    m_mainMenu = std::make_unique<MainMenuCoordinator>(
        *this, MainMenuCoordinator::Stores{&m_stores->recentDocumentsStore, &m_stores->recentRepositoriesStore,
                                           &m_stores->worktreeCatalog, &m_stores->bookmarkStore});
    m_hostedPanels->setKeyboardShortcutsSource(m_mainMenu.get());
    // The last tab window closing, and any quit, pass through here first.
    qApp->installEventFilter(this);
}

AppDelegate::~AppDelegate()
{
    qApp->removeEventFilter(this);
    // The windows go before the stores they write to.
    m_cliRequestReceiver.reset();
    m_cliShim.reset();
    m_hostedPanels->setKeyboardShortcutsSource(nullptr);
    m_mainMenu.reset();
    m_quickOpen.reset();
    m_hostedPanels.reset();
    m_sessionRestorer.reset();
    m_documentOpener.reset();
    m_windowManager.reset();
}

void AppDelegate::openBookmark(const QString &path)
{
    // The road the menu's bookmarks and quick open take: a blank tab in
    // front is replaced, an open file's window is brought forward.
    openViewer(path);
}

void AppDelegate::applicationWillFinishLaunching()
{
    m_sessionRestorer->captureSavedState();
}

void AppDelegate::applicationDidFinishLaunching(const QStringList &files)
{
    seedRecentDocuments();
    // Before any window: each one gets its menu bar.
    m_mainMenu->installMainMenu();
    // Restoring many tabs keeps the main thread busy for a while: the page
    // engine and its renderer process start first and come up meanwhile,
    // ready for the tab in front.
    if (m_sessionRestorer->hasSessionToRestore())
        m_pageWarmUp = std::make_unique<ViewerPageWarmUp>();
    // The saved paths are checked off the main thread first: the files named
    // at the start open once the session is back, after it as before.
    m_sessionRestorer->restoreLastSession({}, [this, files] { continueLaunching(files); });
}

void AppDelegate::continueLaunching(const QStringList &files)
{
    if (m_pageWarmUp) {
        // Dropped on a later turn than the pages of the tabs shown, which
        // join its renderer process rather than start another.
        const auto drop = [this] { QTimer::singleShot(0, this, [this] { m_pageWarmUp.reset(); }); };
        if (m_pageWarmUp->isLoaded())
            drop();
        else
            connect(m_pageWarmUp.get(), &ViewerPageWarmUp::loaded, this, drop);
    }
    QTimer::singleShot(rescueDelayMs, this, [this] {
        QList<ViewerDocumentWindow *> windows;
        for (ViewerWindowControlling *controller : m_windowManager->allControllers()) {
            if (ViewerDocumentWindow *window = controller->documentWindow())
                windows.append(window);
        }
        ViewerTabGrouping::rescueWindowsDetachedFromSpace(windows);
    });
    m_updater->start();
    m_cliShim->notifyIfStale();
    pruneRecentRepositories();
    if (files.isEmpty()) {
        finishLaunching();
        return;
    }
    m_documentOpener->openSequentially(files, {}, OpenDisposition::currentTab, false, [this] { finishLaunching(); });
}

void AppDelegate::finishLaunching()
{
    // Nothing to show: a blank tab, which the first file opened from outside
    // replaces while it is untouched (the command-line tool starts the
    // application before it hands over its files).
    if (!hasDocumentWindows()) {
        if (ViewerWindowControlling *tab = m_windowManager->openBlankTab(nullptr))
            m_documentOpener->setLaunchPlaceholder(tab->documentWindow());
    }
    emit launchFinished();
}

bool AppDelegate::hasDocumentWindows() const
{
    for (TabGroupWindow *group : TabGroupWindow::orderedWindows()) {
        if (group->isVisible() && group->count() > 0)
            return true;
    }
    return false;
}

void AppDelegate::seedRecentDocuments()
{
    RecentDocumentsStore &recent = m_stores->recentDocumentsStore;
    if (!m_desktopRecents || recent.hasStoredValue())
        return;
    continueOnMainThread(m_desktopRecents->ourRecentFiles(RecentDocumentsStore::applicationMaximumCount), this,
                         [this](const QStringList &paths) { m_stores->recentDocumentsStore.seed(paths); });
}

void AppDelegate::pruneRecentRepositories()
{
    // The launch does not wait: the folders are checked off the main thread.
    continueOnMainThread(m_stores->recentRepositoriesStore.pruneMissingAsync(), this, [this] {
        const RecentRepositoriesStore::Loaded loaded = m_stores->recentRepositoriesStore.loadEntries();
        const auto *entries = std::get_if<QList<RecentRepositoryEntry>>(&loaded);
        if (!entries)
            return;
        QStringList mainRoots;
        for (const RecentRepositoryEntry &entry : *entries) {
            const QString root = entry.mainRootPath.value_or(entry.rootPath);
            if (!mainRoots.contains(root))
                mainRoots.append(root);
        }
        m_stores->worktreeCatalog.refresh(mainRoots);
    });
}

void AppDelegate::openFiles(const QStringList &paths)
{
    m_documentOpener->openSequentially(paths, {}, OpenDisposition::currentTab, false);
}

void AppDelegate::saveSession()
{
    m_windowManager->sessionSync().saveSession();
}

void AppDelegate::terminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_windowManager->sessionSync().endSession();
}

void AppDelegate::quit()
{
    terminate();
    m_quitting = true;
    QCoreApplication::quit();
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == qApp) {
        // Before the windows close, whoever asked to quit.
        terminate();
        m_quitting = true;
    } else if (event->type() == QEvent::Close && !m_quitting) {
        auto *group = qobject_cast<TabGroupWindow *>(watched);
        if (group && group->isVisible()) {
            bool last = true;
            for (TabGroupWindow *other : TabGroupWindow::orderedWindows())
                last = last && (other == group || !other->isVisible());
            if (last) {
                // The session is saved with this window in it, before its
                // tabs close; the application ends once it has gone.
                terminate();
                m_quitting = true;
                QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::showOpenPanel()
{
    m_documentOpener->presentOpenPanel();
}

void AppDelegate::presentFileNotFound(const QString &path, std::function<void()> removeBookmark)
{
    FileNotFoundUI::present(path, QApplication::activeWindow(), std::move(removeBookmark));
}

void AppDelegate::openDroppedFiles(const QStringList &paths, ViewerDocumentWindow *window)
{
    m_documentOpener->openInTabs(paths, window);
}

void AppDelegate::newWindowForTab(ViewerDocumentWindow *sender)
{
    m_windowManager->openBlankTab(sender ? sender : MainWindow::documentWindow());
}

void AppDelegate::openViewer(const QString &path)
{
    m_documentOpener->openFromInterface(path, false, true);
}

void AppDelegate::openHelp()
{
    Desktop::openWebAddress(AppLinks::help());
}

void AppDelegate::toggleQuickOpen()
{
    m_quickOpen->toggle();
}

ViewerWindowController *AppDelegate::activeViewerWindow()
{
    return MainWindow::viewerWindow();
}

BlankTabWindowController *AppDelegate::activeBlankTab()
{
    return MainWindow::blankTab();
}

void AppDelegate::openWithoutViewer(const QString &path)
{
    m_documentOpener->openFromInterface(path, true, false);
}

void AppDelegate::openGitHubIssues()
{
    Desktop::openWebAddress(AppLinks::issues());
}

void AppDelegate::toggleHiddenFiles()
{
    if (ViewerWindowController *viewer = MainWindow::viewerWindow())
        viewer->sidebar().navigator().applyDisplayChange(SidebarDisplayChange::toggleHiddenFiles());
}

void AppDelegate::toggleChangedFilesOnly()
{
    if (ViewerWindowController *viewer = MainWindow::viewerWindow())
        viewer->sidebar().navigator().applyDisplayChange(SidebarDisplayChange::toggleChangedFilesOnly());
}

void AppDelegate::toggleSidebarTreeLayout()
{
    if (ViewerWindowController *viewer = MainWindow::viewerWindow())
        viewer->sidebar().navigator().layoutTransition().toggleLayoutMode();
}

void AppDelegate::openRequestedPaths(const QStringList &paths, const CLIOpenOptions &options)
{
    m_documentOpener->openPaths(paths, options);
}

void AppDelegate::openFilesFromDesktop(const QStringList &paths)
{
    openFiles(paths);
}

std::optional<QString> AppDelegate::addBookmarksFromCommandLine(const QStringList &paths)
{
    // Through the windows' broadcaster: every file is bookmarked before the
    // windows' bookmark buttons and jump bars are brought up to date.
    m_windowManager->display().addBookmarks(paths);
    // The tool says "Bookmarked" only for what the settings file kept.
    const UserDefaults &defaults = m_stores->defaults;
    if (const std::optional<QString> failure = defaults.lastWriteFailure())
        return QStringLiteral("cannot write ") + defaults.filePath() + QStringLiteral(" (") + *failure +
               QLatin1Char(')');
    return std::nullopt;
}

void AppDelegate::activate()
{
    if (ViewerDocumentWindow *window = MainWindow::documentWindow())
        window->showWindow();
}

struct AppDelegate::ApplicationCommand {
    Command command;
    void (*perform)(AppDelegate &app, ViewerDocumentWindow *front);
    // Whether the application has what it needs; none: always.
    bool (*offered)(const AppDelegate &app) = nullptr;
    // How its item shows; none: enabled as built.
    CommandState (*state)() = nullptr;
};

namespace {

// The sidebar of the main window's viewer window, whose display settings
// the View menu's sidebar items show; they act on an ordinary viewer
// window's only.
struct MainSidebar {
    const FileListModel *model = nullptr;
    bool ordinary = false;
};

MainSidebar mainSidebar()
{
    ViewerWindowController *viewer = MainWindow::viewerWindow();
    if (!viewer)
        return {};
    return {&viewer->sidebar().model(), viewer->windowRole() == ViewerWindowControlling::Role::viewer};
}

CommandState hiddenFilesState()
{
    const MainSidebar sidebar = mainSidebar();
    const bool shown = sidebar.model && sidebar.model->display().settings().showHiddenFiles;
    CommandState state{sidebar.ordinary};
    state.title = localized(shown ? "menu.view.hideHiddenFiles" : "menu.view.showHiddenFiles");
    return state;
}

CommandState changedFilesOnlyState()
{
    const MainSidebar sidebar = mainSidebar();
    if (!sidebar.model)
        return CommandState{false, false};
    // Only a repository has changed files.
    const std::optional<BaseDirectoryDescriptor> base = sidebar.model->baseDirectory();
    return CommandState{sidebar.ordinary && (!base || base->kind == BaseDirectoryDescriptor::Kind::repository),
                        sidebar.model->display().settings().showChangedFilesOnly};
}

CommandState treeLayoutState()
{
    const MainSidebar sidebar = mainSidebar();
    return CommandState{sidebar.ordinary,
                        sidebar.model && sidebar.model->display().settings().layoutMode == SidebarLayoutMode::tree};
}

} // namespace

const AppDelegate::ApplicationCommand *AppDelegate::applicationCommand(Command command)
{
    using C = Command;
    using App = AppDelegate;
    using Front = ViewerDocumentWindow *;
    // A panel's command toggles it: closed when it is the window in front,
    // else shown and brought forward.
    static const ApplicationCommand table[] = {
        {C::newTab, [](App &app, Front front) { app.newWindowForTab(front); }},
        {C::open, [](App &app, Front) { app.showOpenPanel(); }},
        {C::quickOpen, [](App &app, Front) { app.toggleQuickOpen(); }},
        {C::quit, [](App &app, Front) { app.quit(); }},
        {C::settings, [](App &app, Front) { app.m_hostedPanels->toggle(HostedPanel::settings); }},
        {C::toggleHiddenFiles, [](App &app, Front) { app.toggleHiddenFiles(); }, nullptr, hiddenFilesState},
        {C::toggleChangedFilesOnly, [](App &app, Front) { app.toggleChangedFilesOnly(); }, nullptr,
         changedFilesOnlyState},
        {C::toggleSidebarTreeLayout, [](App &app, Front) { app.toggleSidebarTreeLayout(); }, nullptr, treeLayoutState},
        {C::showBookmarkManager, [](App &app, Front) { app.m_hostedPanels->toggle(HostedPanel::bookmarks); }},
        {C::featureOverview, [](App &app, Front) { app.m_hostedPanels->toggle(HostedPanel::featureOverview); }},
        {C::keyboardShortcuts, [](App &app, Front) { app.m_hostedPanels->toggle(HostedPanel::keyboardShortcuts); }},
        {C::aiIntegration, [](App &app, Front) { app.m_hostedPanels->toggle(HostedPanel::aiIntegration); }},
        {C::visitWebsite, [](App &app, Front) { app.openHelp(); }},
        {C::reportIssue, [](App &app, Front) { app.openGitHubIssues(); }},
        {C::acknowledgements, [](App &app, Front) { app.m_hostedPanels->toggle(HostedPanel::ossLicenses); }},
        {C::checkForUpdates, [](App &app, Front) { app.m_updater->checkForUpdates(); },
         [](const App &app) { return app.m_updater->isAvailable(); }},
        {C::installCommandLineTool, [](App &app, Front) { app.m_cliShim->install(); }},
        {C::about, [](App &app, Front) { app.m_hostedPanels->toggle(HostedPanel::about); }},
    };
    return findCommandEntry(table, command);
}

bool AppDelegate::offers(Command command) const
{
    const ApplicationCommand *entry = applicationCommand(command);
    return entry && (!entry->offered || entry->offered(*this));
}

void AppDelegate::perform(Command command, ViewerDocumentWindow *front)
{
    if (const ApplicationCommand *entry = applicationCommand(command))
        entry->perform(*this, front);
}

void AppDelegate::performFromPanel(Command command)
{
    perform(command, MainWindow::documentWindow());
}

CommandState AppDelegate::itemState(Command command, ViewerDocumentWindow *) const
{
    const ApplicationCommand *entry = applicationCommand(command);
    return entry && entry->state ? entry->state() : CommandState();
}

void AppDelegate::openFileFromMenu(const QString &path)
{
    openViewer(path);
}

void AppDelegate::openRecentRepository(const RecentRepositoryEntry &entry)
{
    m_sessionRestorer->openRepository(entry.rootPath, entry.lastTabGroup, {});
}

} // namespace tandro
