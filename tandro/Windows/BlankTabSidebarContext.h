#pragma once

#include "TandroKit/Page/OpenDisposition.h"
#include "tandro/Sidebar/SidebarInheritance.h"
#include "tandro/Sidebar/SidebarNavigator.h"

#include <QString>

#include <functional>
#include <memory>

namespace tandro {

class ManagedViewerWindow;
class ViewerDocumentWindow;

// The sidebar a blank tab browses with, and the window manager's side of
// what is picked in it. Made by the manager; the tab owns it.
struct BlankTabSidebarContext {
    std::unique_ptr<SidebarNavigator> navigator;
    // What the tab took over from its source; its collapsed choice decides
    // how the tab's sidebar starts.
    SidebarInheritance::Seed seed;
    // How the user last toggled any sidebar, and recording a toggle.
    std::function<bool()> lastToggledCollapsed;
    std::function<void(bool collapsed)> sidebarToggled;
    // Opens a file in the tab's place; returns the window that shows it, or
    // none (the file is missing, the manager is gone).
    std::function<ManagedViewerWindow *(const QString &path, ViewerDocumentWindow *tab)> replaceWithDocument;
    // Opens a file or folder in another tab or window.
    std::function<void(const QString &path, OpenDisposition disposition, ViewerDocumentWindow *tab)> openElsewhere;
};

} // namespace tandro
