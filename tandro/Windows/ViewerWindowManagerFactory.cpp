#include "tandro/Windows/ViewerWindowManagerFactory.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QFileInfo>
#include <QPointer>

namespace tandro {

namespace {

const QString lastToggledCollapsedKey = QStringLiteral("SidebarLastToggledCollapsed");

} // namespace

std::unique_ptr<ViewerWindowManager> makeViewerWindowManager(const PlainViewerWindow::Services &services,
                                                             BookmarkStore *bookmarks)
{
    // The windows hold the manager weakly: it is filled in once made.
    auto manager = std::make_shared<QPointer<ViewerWindowManager>>();
    UserDefaults *defaults = services.defaults;
    // One record of the sidebar settings last chosen in any window: every
    // new sidebar starts from it.
    std::shared_ptr<SidebarDisplayDefaults> displayDefaults =
        defaults ? std::make_shared<SidebarDisplayDefaults>(*defaults) : nullptr;

    ViewerWindowManager::Dependencies deps;
    deps.bookmarks = bookmarks;
    deps.lastToggledCollapsed = [defaults] {
        return defaults ? defaults->optionalBool(lastToggledCollapsedKey).value_or(true) : true;
    };
    deps.makeController = [manager, services, defaults, bookmarks,
                           displayDefaults](const ViewerWindowManager::NewWindow &request) {
        ViewerWindowController::Callbacks callbacks;
        callbacks.openFileElsewhere = [manager](const QString &path, OpenDisposition disposition,
                                                NewTabPlacement placement, ViewerDocumentWindow *from) {
            ViewerWindowManager *m = manager->data();
            if (!m || QFileInfo(path).isDir())
                return; // folder tabs are not offered yet
            m->openViewer(path, {}, disposition, from, placement, false);
        };
        callbacks.fileSwitched = [manager](ViewerWindowController *controller, const QString &from, const QString &to) {
            if (ViewerWindowManager *m = manager->data())
                m->noteFileSwitched(controller, from, to);
        };
        callbacks.sidebarToggled = [defaults](bool collapsed) {
            if (defaults)
                defaults->setBool(lastToggledCollapsedKey, collapsed);
        };
        callbacks.bookmarks = bookmarks;
        ViewerSidebar::Setup sidebar;
        sidebar.displayDefaults = displayDefaults.get();
        if (request.options.sortOrder)
            sidebar.overrides.sortOrder = *request.options.sortOrder == CLISortOrderOption::alphabetical
                                              ? SortOrder::alphabetical
                                              : SortOrder::foldersFirst;
        sidebar.overrides.showHiddenFiles = request.options.showHiddenFiles;
        sidebar.seed = request.sidebarSeed;
        return new ViewerWindowController(request.path, request.kind, request.sidebarCollapsed, services,
                                          std::move(callbacks), std::move(sidebar));
    };
    deps.makeBlankTab = [manager] {
        return new BlankTabWindowController([manager](const QString &path, ViewerDocumentWindow *from) {
            if (ViewerWindowManager *m = manager->data())
                m->openViewer(path, {}, OpenDisposition::currentTab, from);
        });
    };
    auto result = std::make_unique<ViewerWindowManager>(std::move(deps));
    *manager = result.get();
    return result;
}

} // namespace tandro
