#pragma once

#include "tandro/Sidebar/SidebarInheritance.h"
#include "tandro/Sidebar/SidebarNavigator.h"

#include <memory>

namespace tandro {

// The sidebar a blank tab browses with. Made by the manager; the tab owns it.
struct BlankTabSidebarContext {
    std::unique_ptr<SidebarNavigator> navigator;
    // What the tab took over from its source; its collapsed choice decides
    // how the tab's sidebar starts.
    SidebarInheritance::Seed seed;
};

} // namespace tandro
