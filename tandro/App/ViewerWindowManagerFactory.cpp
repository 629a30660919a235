#include "tandro/App/ViewerWindowManagerFactory.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppDelegate.h"
#include "tandro/App/AppStores.h"
#include "tandro/App/DocumentOpener.h"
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
#include "tandro/Windows/ViewerWindowFactory.h"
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
    QObject::connect(&split, &ViewerSplitView::sidebarWidthSettled,
                     [defaults](int width) { defaults->setInteger(sidebarWidthKey, width); });
}

// What the application's windows are built over.
struct WindowSetup {
    DocumentArea::Services services;
    BookmarkStore *bookmarks = nullptr;
    // None: one over `services.defaults`.
    SidebarDisplayDefaults *displayDefaults = nullptr;
    WindowFrameStore *frames = nullptr;
    // None: the session and the recent documents are not kept.
    SessionStore *session = nullptr;
    RecentDocumentsStore *recentDocuments = nullptr;
    // None: the page's own.
    CodeFontPreference *codeFont = nullptr;
    CsvNumberFormatPreference *csvNumberFormat = nullptr;
    std::shared_ptr<RecentRepositoryRecorder> recentRepositories;
};

// Real viewer windows and blank tabs over the process-wide stores.
class AppWindowFactory final : public ViewerWindowFactory {
public:
    explicit AppWindowFactory(const WindowSetup &setup)
        : m_services(setup.services), m_defaults(setup.services.defaults), m_bookmarks(setup.bookmarks),
          m_frames(setup.frames), m_session(setup.session), m_recentDocuments(setup.recentDocuments),
          m_codeFont(setup.codeFont), m_csvNumberFormat(setup.csvNumberFormat), m_displayDefaults(setup.displayDefaults)
    {
        // One record of the sidebar settings last chosen in any window:
        // every new sidebar starts from it.
        if (!m_displayDefaults && m_defaults) {
            m_ownDisplayDefaults = std::make_unique<SidebarDisplayDefaults>(*m_defaults);
            m_displayDefaults = m_ownDisplayDefaults.get();
        }
    }

    SidebarDisplayDefaults *displayDefaults() const { return m_displayDefaults; }

    ManagedViewerWindow *makeController(ViewerWindowManager &manager,
                                        const ViewerWindowManager::NewWindow &request) override
    {
        ViewerSidebar::Setup sidebar;
        sidebar.displayDefaults = m_displayDefaults;
        if (request.options.sortOrder)
            sidebar.overrides.sortOrder = *request.options.sortOrder == CLISortOrderOption::alphabetical
                                              ? SortOrder::alphabetical
                                              : SortOrder::foldersFirst;
        sidebar.overrides.showHiddenFiles = request.options.showHiddenFiles;
        sidebar.seed = request.sidebarSeed;
        DocumentArea::StartingDisplay starting;
        starting.showLineNumbers = request.options.showLineNumbers;
        starting.overrides = CLIDisplayOverrides(request.options);
        starting.buildsPageWhenShown = request.buildsPageWhenShown;
        auto *controller = new ViewerWindowController(request.path, request.kind, request.sidebarCollapsed, m_services,
                                                      &manager, m_bookmarks, std::move(sidebar), starting);
        if (m_frames)
            controller->documentWindow()->initialFrame = m_frames->lastUserAdjustedFrame(request.kind);
        rememberSidebarWidth(controller->splitView(), m_defaults);
        // A window replacing a blank tab takes the diff base chosen there,
        // unless the request names one.
        if (request.sidebarSeed.replacement && !starting.overrides.comparisonTarget) {
            ViewerStore &store = controller->documentArea().store();
            if (store.comparisonTarget() != request.sidebarSeed.replacement->comparisonTarget)
                store.setComparisonTarget(request.sidebarSeed.replacement->comparisonTarget);
        }
        return controller;
    }

    ViewerWindowControlling *makeBlankTab(ViewerWindowManager &manager,
                                          std::optional<BlankTabSidebarContext> sidebar) override
    {
        return makeTab(manager, std::move(sidebar), std::nullopt);
    }

    ManagedBlankTab *makeFolderTab(ViewerWindowManager &manager, ViewerWindowManager::NewFolderTab request) override
    {
        return makeTab(manager, std::move(request.sidebar), request.folder);
    }

    // Open windows take a changed code font or number format from the same
    // place new ones are built from.
    DocumentDisplaySettings displaySettings() const override
    {
        DocumentDisplaySettings settings;
        if (m_codeFont) {
            settings.codeFontFamily = m_codeFont->fontFamily();
            settings.codeFontSizePoints = m_codeFont->fontSizePoints();
        }
        if (m_csvNumberFormat) {
            settings.csvGrouping = m_csvNumberFormat->grouping();
            settings.csvNegativeStyle = m_csvNumberFormat->negativeStyle();
        }
        return settings;
    }

    bool lastToggledCollapsed() const override
    {
        return m_defaults ? m_defaults->optionalBool(lastToggledCollapsedKey).value_or(true) : true;
    }

    void sidebarToggled(bool collapsed) override
    {
        if (m_defaults)
            m_defaults->setBool(lastToggledCollapsedKey, collapsed);
    }

    SidebarNavigator::Dependencies sidebarDependencies() const override
    {
        SidebarNavigator::Dependencies dependencies;
        dependencies.git = std::make_shared<SidebarGitReader>(m_services.gitFileIndex,
                                                              QPointer<GitStatusStore>(m_services.gitStatusStore));
        return dependencies;
    }

    std::unique_ptr<ViewerWindowControllerDelegate> makeSessionSync(ViewerWindowManager &manager) override
    {
        return std::make_unique<ViewerWindowSessionSync>(
            &manager, ViewerWindowSessionSync::Stores{m_frames, m_session, m_recentDocuments});
    }

    // Drops and the open dialog are the application's document opener's.
    void openDroppedFiles(ViewerWindowManager &, const QStringList &paths, ViewerDocumentWindow *window) override
    {
        if (AppDelegate *app = AppDelegate::shared())
            app->documentOpener().openInTabs(paths, window);
    }

    void showOpenPanel(ViewerWindowManager &) override
    {
        if (AppDelegate *app = AppDelegate::shared())
            app->showOpenPanel();
    }

private:
    // A file chosen with the file dialog in a blank tab replaces it: a
    // current-tab request from the tab, which the road turns into a tab
    // right after it.
    BlankTabWindowController *makeTab(ViewerWindowManager &manager, std::optional<BlankTabSidebarContext> sidebar,
                                      std::optional<QString> folder)
    {
        auto *tab = new BlankTabWindowController(&manager, std::move(sidebar), std::move(folder));
        if (ViewerSplitView *split = tab->splitView())
            rememberSidebarWidth(*split, m_defaults);
        return tab;
    }

    DocumentArea::Services m_services;
    UserDefaults *m_defaults;
    BookmarkStore *m_bookmarks;
    WindowFrameStore *m_frames;
    SessionStore *m_session;
    RecentDocumentsStore *m_recentDocuments;
    CodeFontPreference *m_codeFont;
    CsvNumberFormatPreference *m_csvNumberFormat;
    std::unique_ptr<SidebarDisplayDefaults> m_ownDisplayDefaults;
    SidebarDisplayDefaults *m_displayDefaults;
};

std::unique_ptr<ViewerWindowManager> makeManager(const WindowSetup &setup)
{
    auto factory = std::make_unique<AppWindowFactory>(setup);
    ViewerWindowManager::Dependencies deps;
    deps.bookmarks = setup.bookmarks;
    deps.recentRepositories = setup.recentRepositories;
    deps.sidebarDisplayDefaults = factory->displayDefaults();
    return std::make_unique<ViewerWindowManager>(std::move(factory), std::move(deps));
}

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
    WindowSetup setup;
    setup.services.defaults = &stores.defaults;
    setup.services.zoomStore = shared.zoomStore;
    setup.services.diffDisplayPreference = shared.diffDisplayPreference;
    setup.services.headingJumpLevels = shared.headingJumpLevelDefaults;
    setup.services.findOptions = shared.findOptionsPreference;
    setup.services.diffLoader = git.diffLoader;
    setup.services.gitFileIndex = git.fileIndex;
    setup.services.gitStatusStore = git.statusStore;
    setup.bookmarks = shared.bookmarkStore;
    setup.displayDefaults = shared.displayDefaults;
    setup.frames = &stores.windowFrame;
    setup.session = &stores.sessionStore;
    setup.recentDocuments = &stores.recentDocumentsStore;
    setup.codeFont = shared.codeFontPreference;
    setup.csvNumberFormat = shared.csvNumberFormatPreference;
    // The repository of every document a viewer window opens is remembered;
    // a newly remembered one has its worktrees read for the menu.
    setup.recentRepositories = std::make_shared<RecentRepositoryRecorder>(
        stores.recentRepositoriesStore, git.fileIndex,
        [repository = std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>())](
            const QString &root) { return repository->repositoryIdentity(root); });
    WorktreeCatalog *catalog = &stores.worktreeCatalog;
    QObject::connect(setup.recentRepositories.get(), &RecentRepositoryRecorder::repositoryRecorded, catalog,
                     [catalog](const QString &mainRoot) { catalog->refresh({mainRoot}); });
    return makeManager(setup);
}

std::unique_ptr<ViewerWindowManager>
makeViewerWindowManager(const DocumentArea::Services &services, BookmarkStore *bookmarks,
                        SidebarDisplayDefaults *displayDefaults, WindowFrameStore *frames,
                        std::shared_ptr<RecentRepositoryRecorder> recentRepositories)
{
    WindowSetup setup;
    setup.services = services;
    setup.bookmarks = bookmarks;
    setup.displayDefaults = displayDefaults;
    setup.frames = frames;
    setup.recentRepositories = std::move(recentRepositories);
    return makeManager(setup);
}

} // namespace tandro
