/*
 * Collects what a new window takes over from the sidebar of an existing one. The functions that
 * take a source go through sidebarOf(), so a null source and one without a sidebar give the same
 * empty answer. position() starts from a blank tab's sidebar instead and tests a given listing
 * against it.
 */
#include "tandro/Sidebar/SidebarInheritance.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Sidebar/SidebarNavigator.h"

namespace tandro::SidebarInheritance {

namespace {

SidebarNavigator *sidebarOf(const SidebarInheritanceSource *source)
{
    return source ? source->inheritableSidebar() : nullptr;
}

} // namespace

std::optional<QString> currentDirectory(const SidebarInheritanceSource *source)
{
    SidebarNavigator *sidebar = sidebarOf(source);
    if (!sidebar)
        return std::nullopt;
    return sidebar->fileListModel().currentDirectory();
}

std::optional<SidebarListingSeed> listingSeed(const SidebarInheritanceSource *source)
{
    SidebarNavigator *sidebar = sidebarOf(source);
    // Before entries have loaded there is nothing to hand over, and no seed is told apart from the
    // seed of an empty folder.
    if (!sidebar || !sidebar->fileListModel().hasLoadedEntries())
        return std::nullopt;
    const FileListModel &model = sidebar->fileListModel();
    const SidebarDisplaySettings &settings = model.display().settings();
    return SidebarListingSeed{model.entriesDirectory(), sidebar->tree().lastListing(), settings.sortOrder,
                              settings.showHiddenFiles};
}

QHash<QString, QString> expandedFolders(const SidebarInheritanceSource *source)
{
    SidebarNavigator *sidebar = sidebarOf(source);
    return sidebar ? sidebar->tree().expansion().expandedFolderURLs() : QHash<QString, QString>();
}

std::optional<SidebarPosition> position(SidebarNavigator *blankTabSidebar, const std::optional<QString> &opening,
                                        const std::optional<SidebarListingSeed> &listing)
{
    if (!opening || !listing || !blankTabSidebar)
        return std::nullopt;
    FileListModel &model = blankTabSidebar->fileListModel();
    // The listing must be of the folder the tab shows now: a listing of /p gives no position once
    // the tab stands in /p/src.
    if (pathKey(listing->directory) != pathKey(model.currentDirectory()))
        return std::nullopt;
    if (!model.isReachableInCurrentListing(*opening))
        return std::nullopt;
    return SidebarPosition{listing->directory, model.rootDirectory()};
}

} // namespace tandro::SidebarInheritance
