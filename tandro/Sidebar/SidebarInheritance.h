#pragma once

#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Sidebar/SidebarListingCoordinator.h"

#include <QHash>

#include <optional>

namespace tandro {

class SidebarInheritanceSource;
class SidebarNavigator;

// Where a sidebar stands: the folder it shows and its top folder.
struct SidebarPosition {
    QString currentDirectory;
    QString rootDirectory;
    friend bool operator==(const SidebarPosition &, const SidebarPosition &) = default;
};

// What a window opened from another takes over from the source's sidebar.
namespace SidebarInheritance {

struct Replacement {
    std::optional<SidebarPosition> position;
    GitComparisonTarget comparisonTarget = GitComparisonTarget::parentBranch;
};

struct Seed {
    std::optional<SidebarListingSeed> listing;
    QHash<QString, QString> expansion; // path key -> folder
    std::optional<bool> sidebarCollapsed;
    std::optional<Replacement> replacement;

    static Seed none() { return {}; }
};

// Each answers none for a window that offers no sidebar.
std::optional<QString> currentDirectory(const SidebarInheritanceSource *source);
std::optional<SidebarListingSeed> listingSeed(const SidebarInheritanceSource *source);
QHash<QString, QString> expandedFolders(const SidebarInheritanceSource *source);
// Where a viewer window replacing a blank tab keeps the tab's sidebar:
// only when the file is reachable in the tab's present listing.
std::optional<SidebarPosition> position(SidebarNavigator *blankTabSidebar, const std::optional<QString> &opening,
                                        const std::optional<SidebarListingSeed> &listing);

} // namespace SidebarInheritance

} // namespace tandro
