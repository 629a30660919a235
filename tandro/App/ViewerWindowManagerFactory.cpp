#include "tandro/App/ViewerWindowManagerFactory.h"

#include "TandroKit/Foundation/UserDefaults.h"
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
#include "tandro/Windows/ViewerWindowDependencies.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/ViewerWindowSessionSync.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace tandro {

namespace {

const QString lastToggledCollapsedKey = QStringLiteral("SidebarLastToggledCollapsed");
// The width the user last dragged a sidebar to; new windows start with it.
const QString sidebarWidthKey = QStringLiteral("ViewerSplitViewSidebarWidth");

// Every sidebar opens at the width the user last dragged one to.
void rememberSidebarWidth(ViewerSplitView &split, UserDefaults *defaults)
{
    if (!defaults)
        return;
    if (const std::optional<qint64> width = defaults->optionalInteger(sidebarWidthKey))
        split.setSidebarWidth(static_cast<int>(*width));
    split.onSidebarWidthChanged = [defaults](int width) { defaults->setInteger(sidebarWidthKey, width); };
}

std::unique_ptr<ViewerWindowManager>
makeManager(const DocumentArea::Services &services, std::function<DocumentDisplaySettings()> displaySettings,
            BookmarkStore *bookmarks, SidebarDisplayDefaults *sharedDisplayDefaults, WindowFrameStore *frames,
            std::shared_ptr<RecentRepositoryRecorder> recentRepositories);

} // namespace

ViewerWindowDependencies windowDependencies(AppStores &stores)
{
    ViewerWindowDependencies deps;
    deps.displayDefaults = &stores.displayDefaults;
    deps.diffDisplayPreference = &stores.diffDisplayPreference;
    deps.findOptionsPreference = &stores.findOptionsPreference;
    deps.headingJumpLevelDefaults = &stores.headingJumpLevelDefaults;
    deps.codeFontPreference = &stores.codeFontPreference;
    deps.csvNumberFormatPreference = &stores.csvNumberFormatPreference;
    deps.zoomStore = &stores.zoomStore;
    deps.sidebarState = &stores.sidebarState;
    deps.bookmarkStore = &stores.bookmarkStore;
    deps.home = QDir::homePath();
    return deps;
}

std::unique_ptr<ViewerWindowManager> makeViewerWindowManager(AppStores &stores, const ViewerGitServices &git)
{
    const ViewerWindowDependencies shared = windowDependencies(stores);
    DocumentArea::Services services;
    services.defaults = &stores.defaults;
    services.zoomStore = shared.zoomStore;
    services.diffDisplayPreference = shared.diffDisplayPreference;
    services.headingJumpLevels = shared.headingJumpLevelDefaults;
    services.findOptions = shared.findOptionsPreference;
    services.diffLoader = git.diffLoader;
    services.gitFileIndex = git.fileIndex;
    services.gitStatusStore = git.statusStore;
    const auto displaySettings = [codeFont = shared.codeFontPreference, csv = shared.csvNumberFormatPreference] {
        DocumentDisplaySettings settings;
        settings.codeFontFamily = codeFont->fontFamily();
        settings.codeFontSizePoints = codeFont->fontSizePoints();
        settings.csvGrouping = csv->grouping();
        settings.csvNegativeStyle = csv->negativeStyle();
        return settings;
    };
    // The repository of every document a viewer window opens is remembered;
    // a newly remembered one has its worktrees read for the menu.
    auto recentRepositories = std::make_shared<RecentRepositoryRecorder>(
        stores.recentRepositoriesStore, git.fileIndex,
        [repository = std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>())](
            const QString &root) { return repository->repositoryIdentity(root); },
        [catalog = QPointer<WorktreeCatalog>(&stores.worktreeCatalog)](const QString &mainRoot) {
            if (catalog)
                catalog->refresh({mainRoot});
        });
    return makeManager(services, displaySettings, shared.bookmarkStore, shared.displayDefaults, &stores.windowFrame,
                       std::move(recentRepositories));
}

std::unique_ptr<ViewerWindowManager>
makeViewerWindowManager(const DocumentArea::Services &services, BookmarkStore *bookmarks,
                        SidebarDisplayDefaults *sharedDisplayDefaults, WindowFrameStore *frames,
                        std::shared_ptr<RecentRepositoryRecorder> recentRepositories)
{
    return makeManager(services, {}, bookmarks, sharedDisplayDefaults, frames, std::move(recentRepositories));
}

namespace {

std::unique_ptr<ViewerWindowManager>
makeManager(const DocumentArea::Services &services, std::function<DocumentDisplaySettings()> displaySettings,
            BookmarkStore *bookmarks, SidebarDisplayDefaults *sharedDisplayDefaults, WindowFrameStore *frames,
            std::shared_ptr<RecentRepositoryRecorder> recentRepositories)
{
    // The windows hold the manager weakly: it is filled in once made.
    auto manager = std::make_shared<QPointer<ViewerWindowManager>>();
    UserDefaults *defaults = services.defaults;
    // One record of the sidebar settings last chosen in any window: every
    // new sidebar starts from it.
    std::shared_ptr<SidebarDisplayDefaults> displayDefaults =
        sharedDisplayDefaults ? std::shared_ptr<SidebarDisplayDefaults>(sharedDisplayDefaults, [](auto *) {})
        : defaults            ? std::make_shared<SidebarDisplayDefaults>(*defaults)
                              : nullptr;

    ViewerWindowManager::Dependencies deps;
    deps.bookmarks = bookmarks;
    deps.recentRepositories = std::move(recentRepositories);
    // Open windows take a changed code font or number format from the same
    // source new ones are built from.
    if (const auto settings = displaySettings) {
        deps.codeFont = [settings] {
            const DocumentDisplaySettings now = settings();
            return GlobalDisplayBroadcaster::CodeFont{now.codeFontFamily, now.codeFontSizePoints};
        };
        deps.csvNumberFormat = [settings] {
            const DocumentDisplaySettings now = settings();
            return GlobalDisplayBroadcaster::CsvNumberFormat{now.csvGrouping, now.csvNegativeStyle};
        };
    }
    deps.lastToggledCollapsed = [defaults] {
        return defaults ? defaults->optionalBool(lastToggledCollapsedKey).value_or(true) : true;
    };
    deps.makeSessionSync = [frames](ViewerWindowManager *m) { return new ViewerWindowSessionSync(m, frames); };
    deps.makeController = [manager, services, displaySettings, defaults, bookmarks, displayDefaults,
                           frames](const ViewerWindowManager::NewWindow &request) {
        ViewerWindowController::Callbacks callbacks;
        callbacks.openFileElsewhere = [manager](const QString &path, OpenDisposition disposition,
                                                NewTabPlacement placement, ViewerDocumentWindow *from) {
            if (ViewerWindowManager *m = manager->data())
                m->openPath(path, {}, disposition, from, placement);
        };
        callbacks.sidebarToggled = [defaults](bool collapsed) {
            if (defaults)
                defaults->setBool(lastToggledCollapsedKey, collapsed);
        };
        callbacks.bookmarks = bookmarks;
        callbacks.displaySettings = displaySettings;
        ViewerSidebar::Setup sidebar;
        sidebar.displayDefaults = displayDefaults.get();
        if (request.options.sortOrder)
            sidebar.overrides.sortOrder = *request.options.sortOrder == CLISortOrderOption::alphabetical
                                              ? SortOrder::alphabetical
                                              : SortOrder::foldersFirst;
        sidebar.overrides.showHiddenFiles = request.options.showHiddenFiles;
        sidebar.seed = request.sidebarSeed;
        DocumentArea::StartingDisplay starting;
        starting.showLineNumbers = request.options.showLineNumbers;
        starting.overrides = CLIDisplayOverrides(request.options);
        auto *controller = new ViewerWindowController(request.path, request.kind, request.sidebarCollapsed, services,
                                                      std::move(callbacks), std::move(sidebar), starting);
        if (frames)
            controller->documentWindow()->initialFrame = frames->lastUserAdjustedFrame(request.kind);
        rememberSidebarWidth(controller->splitView(), defaults);
        // A window replacing a blank tab takes the diff base chosen there,
        // unless the request names one.
        if (request.sidebarSeed.replacement && !starting.overrides.comparisonTarget) {
            ViewerStore &store = controller->documentArea().store();
            if (store.comparisonTarget() != request.sidebarSeed.replacement->comparisonTarget)
                store.setComparisonTarget(request.sidebarSeed.replacement->comparisonTarget);
        }
        return controller;
    };
    deps.sidebarToggled = [defaults](bool collapsed) {
        if (defaults)
            defaults->setBool(lastToggledCollapsedKey, collapsed);
    };
    deps.sidebarDisplayDefaults = displayDefaults.get();
    // Holding the display settings keeps them alive as long as the manager.
    deps.sidebarDependencies = [services, displayDefaults] {
        SidebarNavigator::Dependencies dependencies;
        dependencies.git = std::make_shared<SidebarGitReader>(services.gitFileIndex,
                                                              QPointer<GitStatusStore>(services.gitStatusStore));
        return dependencies;
    };
    // A file chosen with the file dialog in a blank tab replaces it: a
    // current-tab request from the tab, which the road turns into a tab
    // right after it.
    const auto replaceBlankTab = [manager](const QString &path, ViewerDocumentWindow *from) -> ManagedViewerWindow * {
        ViewerWindowManager *m = manager->data();
        return m ? m->openViewer(path, {}, OpenDisposition::currentTab, from) : nullptr;
    };
    const auto makeBlankTab = [replaceBlankTab, defaults](std::optional<BlankTabSidebarContext> sidebar,
                                                          std::optional<QString> folder) {
        auto *tab = new BlankTabWindowController(replaceBlankTab, std::move(sidebar), std::move(folder));
        if (ViewerSplitView *split = tab->splitView())
            rememberSidebarWidth(*split, defaults);
        return tab;
    };
    deps.makeBlankTab = [makeBlankTab](std::optional<BlankTabSidebarContext> sidebar) {
        return makeBlankTab(std::move(sidebar), std::nullopt);
    };
    deps.makeFolderTab = [makeBlankTab](ViewerWindowManager::NewFolderTab request) {
        return makeBlankTab(std::move(request.sidebar), request.folder);
    };
    auto result = std::make_unique<ViewerWindowManager>(std::move(deps));
    *manager = result.get();
    return result;
}

} // namespace

} // namespace tandro
