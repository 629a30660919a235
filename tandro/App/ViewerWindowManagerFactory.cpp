/*
 * Builds the window manager and the factory it calls back for its windows and tabs. The manager's
 * dependencies are mostly pointers into the shared stores. The factory works out the document
 * services once, gives that same set to each viewer window, and builds the sidebar reader from it
 * too. A viewer window is put together from one request: sidebar setup and starting display first,
 * then the controller, then its frame, sidebar width and diff base. Stores are held by reference
 * or address throughout, so they have to outlive the manager and its windows.
 */
#include "tandro/App/ViewerWindowManagerFactory.h"

#include "tandro/App/AppStores.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/RecentRepositoryRecorder.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Sidebar/SidebarGitCoordination.h"
#include "tandro/Viewer/CLIDisplayOverrides.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowFactory.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/ViewerWindowSessionSync.h"

#include <QPointer>

namespace tandro {

namespace {

// Every sidebar opens at the width the user last dragged one to.
void rememberSidebarWidth(ViewerSplitView &split, SidebarStateStore &state)
{
    // With no width saved yet, the split keeps its own. The saved width is applied before the
    // connection below is made, so a signal sent during this call is not stored again.
    if (const std::optional<int> width = state.sidebarWidth())
        split.setSidebarWidth(*width);
    // There is no context object, so the connection lasts as long as the split does. The lambda
    // holds the store by reference, so the store must outlive every split connected here.
    QObject::connect(&split, &ViewerSplitView::sidebarWidthSettled,
                     [&state](int width) { state.setSidebarWidth(width); });
}

// Real viewer windows and blank tabs over the process-wide stores.
class AppWindowFactory final : public ViewerWindowFactory {
public:
    AppWindowFactory(AppStores &stores, const ViewerGitServices &git)
        : m_stores(stores), m_services(documentAreaServices(stores, git))
    {}

    ManagedViewerWindow *makeController(ViewerWindowManager &manager,
                                        const ViewerWindowManager::NewWindow &request) override
    {
        ViewerSidebar::Setup sidebar;
        sidebar.displayDefaults = &m_stores.displayDefaults;
        // Without a sort order in the request the override stays unset. Anything other than
        // alphabetical counts as folders first.
        if (request.options.sortOrder)
            sidebar.overrides.sortOrder = *request.options.sortOrder == CLISortOrderOption::alphabetical
                                              ? SortOrder::alphabetical
                                              : SortOrder::foldersFirst;
        sidebar.overrides.showHiddenFiles = request.options.showHiddenFiles;
        sidebar.seed = request.sidebarSeed;
        DocumentArea::StartingDisplay starting;
        starting.showLineNumbers = request.options.showLineNumbers;
        starting.overrides = CLIDisplayOverrides(request.options);
        starting.loadsWhenShown = request.loadsWhenShown;
        // The sidebar setup is moved into the controller here, so it must be complete by now and
        // must not be read afterwards.
        auto *controller = new ViewerWindowController(request.path, request.kind, request.sidebarCollapsed, m_services,
                                                      &manager, &m_stores.bookmarkStore, std::move(sidebar), starting);
        // The frame is looked up by the window's kind, so the request's kind decides which saved
        // frame the window starts from.
        controller->documentWindow()->initialFrame = m_stores.windowFrame.lastUserAdjustedFrame(request.kind);
        rememberSidebarWidth(controller->splitView(), m_stores.sidebarState);
        // A window replacing a blank tab takes the diff base chosen there,
        // unless the request names one.
        if (request.sidebarSeed.replacement && !starting.overrides.comparisonTarget) {
            // The chosen base comes from the request, because the sidebar setup holding the other
            // copy of the seed has been moved away. The store is left alone when it already has
            // that target.
            ViewerStore &store = controller->documentArea().store();
            if (store.comparisonTarget() != request.sidebarSeed.replacement->comparisonTarget)
                store.setComparisonTarget(request.sidebarSeed.replacement->comparisonTarget);
        }
        return controller;
    }

    ViewerWindowControlling *makeBlankTab(ViewerWindowManager &manager,
                                          std::optional<BlankTabSidebarContext> sidebar) override
    {
        // A blank tab and a folder tab share one controller class; having no folder is what tells
        // a blank tab apart.
        return makeTab(manager, std::move(sidebar), std::nullopt);
    }

    ManagedBlankTab *makeFolderTab(ViewerWindowManager &manager, ViewerWindowManager::NewFolderTab request) override
    {
        // The request is this method's own copy, so its sidebar can be moved out; the folder is a
        // separate member and is not affected by the move.
        return makeTab(manager, std::move(request.sidebar), request.folder);
    }

    SidebarNavigator::Dependencies sidebarDependencies() const override
    {
        SidebarNavigator::Dependencies dependencies;
        // Each call makes a new reader. It shares ownership of the file index but only watches the
        // status store, whose pointer turns null if that store is destroyed first.
        dependencies.git = std::make_shared<SidebarGitReader>(m_services.gitFileIndex,
                                                              QPointer<GitStatusStore>(m_services.gitStatusStore));
        return dependencies;
    }

    std::unique_ptr<ViewerWindowSessionSync> makeSessionSync(ViewerWindowManager &manager) override
    {
        // The stores are matched by position, so their order here must follow the declaration of
        // Stores.
        return std::make_unique<ViewerWindowSessionSync>(
            &manager, ViewerWindowSessionSync::Stores{&m_stores.windowFrame, &m_stores.sessionStore,
                                                      &m_stores.recentDocumentsStore});
    }

private:
    // A file chosen with the file dialog in a blank tab replaces it: a
    // current-tab request from the tab, which the road turns into a tab
    // right after it.
    BlankTabWindowController *makeTab(ViewerWindowManager &manager, std::optional<BlankTabSidebarContext> sidebar,
                                      std::optional<QString> folder)
    {
        auto *tab = new BlankTabWindowController(&manager, std::move(sidebar), std::move(folder));
        // A tab may have no split view, and then there is no width to restore or record.
        if (ViewerSplitView *split = tab->splitView())
            rememberSidebarWidth(*split, m_stores.sidebarState);
        return tab;
    }

    AppStores &m_stores;
    const DocumentArea::Services m_services;
};

} // namespace

DocumentArea::Services documentAreaServices(AppStores &stores, const ViewerGitServices &git)
{
    // Stores go in as addresses, not as copies of their values. Of the git services, only the file
    // index is kept alive by this struct; the diff loader and status store are plain pointers that
    // are null unless the caller set them.
    DocumentArea::Services services;
    services.defaults = &stores.defaults;
    services.zoomStore = &stores.zoomStore;
    services.diffDisplayPreference = &stores.diffDisplayPreference;
    services.headingJumpLevels = &stores.headingJumpLevelDefaults;
    services.findOptions = &stores.findOptionsPreference;
    services.diffLoader = git.diffLoader;
    services.gitFileIndex = git.fileIndex;
    services.gitStatusStore = git.statusStore;
    return services;
}

std::unique_ptr<ViewerWindowManager> makeViewerWindowManager(AppStores &stores, const ViewerGitServices &git,
                                                             ViewerWindowManagerHost *host)
{
    ViewerWindowManager::Dependencies deps;
    deps.host = host;
    deps.bookmarks = &stores.bookmarkStore;
    deps.sidebarDisplayDefaults = &stores.displayDefaults;
    deps.sidebarState = &stores.sidebarState;
    deps.codeFont = &stores.codeFontPreference;
    deps.csvNumberFormat = &stores.csvNumberFormatPreference;
    // The repository of every document a viewer window opens is remembered;
    // a newly remembered one has its worktrees read for the menu.
    deps.recentRepositories = std::make_shared<RecentRepositoryRecorder>(
        stores.recentRepositoriesStore, git.fileIndex,
        [repository = std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>())](
            const QString &root) { return repository->repositoryIdentity(root); });
    WorktreeCatalog *catalog = &stores.worktreeCatalog;
    // This has to happen before the dependencies are moved below, which leaves the recorder
    // pointer here empty. With the catalog as context, the connection ends when the catalog is
    // destroyed. Only the newly recorded root is refreshed.
    QObject::connect(deps.recentRepositories.get(), &RecentRepositoryRecorder::repositoryRecorded, catalog,
                     [catalog](const QString &mainRoot) { catalog->refresh({mainRoot}); });
    return std::make_unique<ViewerWindowManager>(std::make_unique<AppWindowFactory>(stores, git), std::move(deps));
}

} // namespace tandro
