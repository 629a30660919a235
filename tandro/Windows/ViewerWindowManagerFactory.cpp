/*
 * Wires a window manager to the application's stores and hands it factories for viewer
 * controllers, blank tabs, folder tabs and the session sync. The AppStores overload only unpacks
 * stores and git services into plain pointers; the second overload does the wiring. Controllers
 * need the manager to open files, yet the manager takes its factories at construction, so the
 * callbacks share a slot that is filled afterwards. While that slot is empty or its manager is
 * gone, open requests made through it do nothing. The stores are borrowed as raw pointers and have
 * to outlive the manager and its windows.
 */
#include "tandro/Windows/ViewerWindowManagerFactory.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Windows/AppStores.h"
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

// Written by sidebarToggled and read by lastToggledCollapsed below; a different string here would
// lose the choice users have already stored.
const QString lastToggledCollapsedKey = QStringLiteral("SidebarLastToggledCollapsed");
// The width the user last dragged a sidebar to; new windows start with it.
const QString sidebarWidthKey = QStringLiteral("ViewerSplitViewSidebarWidth");

} // namespace

// The pointers lead into the given stores, so the result must not outlive them. Only the home path
// is a value of its own, read once per call.
ViewerWindowDependencies ViewerWindowDependencies::from(AppStores &stores)
{
    ViewerWindowDependencies deps;
    deps.displayDefaults = &stores.displayDefaults;
    deps.diffDisplayPreference = &stores.diffDisplayPreference;
    deps.findOptionsPreference = &stores.findOptionsPreference;
    deps.headingJumpLevelDefaults = &stores.headingJumpLevelDefaults;
    deps.zoomStore = &stores.zoomStore;
    deps.sidebarState = &stores.sidebarState;
    deps.bookmarkStore = &stores.bookmarkStore;
    deps.home = QDir::homePath();
    return deps;
}

// The general defaults and the window frame store come straight from the stores, because
// ViewerWindowDependencies::from does not collect them.
std::unique_ptr<ViewerWindowManager> makeViewerWindowManager(AppStores &stores, const ViewerGitServices &git)
{
    const ViewerWindowDependencies shared = ViewerWindowDependencies::from(stores);
    PlainViewerWindow::Services services;
    services.defaults = &stores.defaults;
    services.zoomStore = shared.zoomStore;
    services.diffDisplayPreference = shared.diffDisplayPreference;
    services.headingJumpLevels = shared.headingJumpLevelDefaults;
    services.findOptions = shared.findOptionsPreference;
    services.diffLoader = git.diffLoader;
    services.gitFileIndex = git.fileIndex;
    services.gitStatusStore = git.statusStore;
    return makeViewerWindowManager(services, shared.bookmarkStore, shared.displayDefaults, &stores.windowFrame);
}

// The defaults in services, the shared display defaults and the frame store may each be null.
// Without defaults nothing is remembered between windows, and without frames a new window gets no
// initial frame from here.
std::unique_ptr<ViewerWindowManager> makeViewerWindowManager(const PlainViewerWindow::Services &services,
                                                             BookmarkStore *bookmarks,
                                                             SidebarDisplayDefaults *sharedDisplayDefaults,
                                                             WindowFrameStore *frames)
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
    // An unset key and missing defaults both count as collapsed; only a stored false reads as
    // expanded.
    deps.lastToggledCollapsed = [defaults] {
        return defaults ? defaults->optionalBool(lastToggledCollapsedKey).value_or(true) : true;
    };
    deps.makeSessionSync = [frames](ViewerWindowManager *m) { return new ViewerWindowSessionSync(m, frames); };
    // Captures by value, since the manager keeps this function and can call it after
    // makeViewerWindowManager has returned and its locals are gone.
    deps.makeController = [manager, services, defaults, bookmarks, displayDefaults,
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
        ViewerSidebar::Setup sidebar;
        // The sidebar gets a raw pointer. The shared_ptr captured by this lambda keeps a record
        // made here alive as long as the lambda exists, while a shared record has a deleter that
        // does nothing and stays with its owner.
        sidebar.displayDefaults = displayDefaults.get();
        // The override is set only when the request names an order. An order other than
        // alphabetical becomes foldersFirst.
        if (request.options.sortOrder)
            sidebar.overrides.sortOrder = *request.options.sortOrder == CLISortOrderOption::alphabetical
                                              ? SortOrder::alphabetical
                                              : SortOrder::foldersFirst;
        sidebar.overrides.showHiddenFiles = request.options.showHiddenFiles;
        sidebar.seed = request.sidebarSeed;
        auto *controller = new ViewerWindowController(request.path, request.kind, request.sidebarCollapsed, services,
                                                      std::move(callbacks), std::move(sidebar));
        // Frames are kept per window kind, so a slide window does not take the frame last given to
        // a viewer. viewerWindowDidAdjustFrame in the session sync stores them under the same
        // kinds.
        if (frames)
            controller->documentWindow()->initialFrame = frames->lastUserAdjustedFrame(request.kind);
        // The stored width is applied before the change callback is attached, so setting it here
        // is not written back to the defaults as if the user had dragged the sidebar.
        if (defaults) {
            ViewerSplitView &split = controller->splitView();
            if (const std::optional<qint64> width = defaults->optionalInteger(sidebarWidthKey))
                split.setSidebarWidth(static_cast<int>(*width));
            split.onSidebarWidthChanged = [defaults](int width) { defaults->setInteger(sidebarWidthKey, width); };
        }
        return controller;
    };
    // A file picked in a blank tab replaces it: a current-tab request from
    // the tab, which the road turns into a tab right after it.
    const auto replaceBlankTab = [manager](const QString &path, ViewerDocumentWindow *from) {
        if (ViewerWindowManager *m = manager->data())
            m->openViewer(path, {}, OpenDisposition::currentTab, from);
    };
    deps.makeBlankTab = [replaceBlankTab] { return new BlankTabWindowController(replaceBlankTab); };
    deps.makeFolderTab = [replaceBlankTab](const ViewerWindowManager::NewFolderTab &request) {
        return new BlankTabWindowController(replaceBlankTab, request.folder, request.sidebarCollapsed);
    };
    // The factories share the slot, not the manager, so the manager does not keep itself alive
    // through its own callbacks. The slot's QPointer turns null when the returned unique_ptr
    // destroys it.
    auto result = std::make_unique<ViewerWindowManager>(std::move(deps));
    *manager = result.get();
    return result;
}

} // namespace tandro
