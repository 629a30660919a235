#pragma once

#include "tandro/Sidebar/SidebarNavigator.h"
#include "tandro/Windows/BlankTabSidebarContext.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <memory>
#include <optional>

namespace tandro {

class ViewerWindowSessionSync;

// What the window manager builds its windows with; what it asks of the
// application is its `ViewerWindowManagerHost`. The manager owns the
// factory, and every window built for it; the manager is each window's host.
class ViewerWindowFactory {
public:
    virtual ~ViewerWindowFactory() = default;

    // A viewer or slide window.
    virtual ManagedViewerWindow *makeController(ViewerWindowManager &manager,
                                                const ViewerWindowManager::NewWindow &request) = 0;
    // An empty tab, with a sidebar when one is given.
    virtual ViewerWindowControlling *makeBlankTab(ViewerWindowManager &manager,
                                                  std::optional<BlankTabSidebarContext> sidebar) = 0;
    // A tab listing a folder.
    virtual ManagedBlankTab *makeFolderTab(ViewerWindowManager &manager, ViewerWindowManager::NewFolderTab request) = 0;

    // The listers and git reader blank tabs' sidebars are built over;
    // default: background listings, no git.
    virtual SidebarNavigator::Dependencies sidebarDependencies() const { return {}; }
    // The windows' host and the session's writer; default: one that
    // keeps the registry, the windows menu and the repositories up to date
    // and no session.
    virtual std::unique_ptr<ViewerWindowSessionSync> makeSessionSync(ViewerWindowManager &manager);
};

} // namespace tandro
