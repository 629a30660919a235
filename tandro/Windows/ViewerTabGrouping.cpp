#include "tandro/Windows/ViewerTabGrouping.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowControlling.h"

namespace tandro::ViewerTabGrouping {

namespace {

QList<ViewerDocumentWindow *> groupWindows(ViewerDocumentWindow *window)
{
    if (TabGroupWindow *group = TabGroupWindow::groupOf(window))
        return group->windows();
    return {window};
}

// Every tab keeps its spawn chain, a blank tab too: files dropped on it one
// after another line up in the order they came.
bool keepsSpawnChain(const ViewerDocumentWindow *window)
{
    return window && window->controller();
}

} // namespace

ViewerDocumentWindow *spawnAnchor(ViewerDocumentWindow *anchor)
{
    if (!anchor || !keepsSpawnChain(anchor))
        return anchor;
    ViewerDocumentWindow *spawned = anchor->controller()->lastSpawnedTab;
    if (spawned && groupWindows(anchor).contains(spawned))
        return spawned;
    return anchor;
}

void present(ViewerDocumentWindow *window, ViewerDocumentWindow *anchor, NewTabPlacement placement, bool select,
             const std::function<void()> &show)
{
    if (window && anchor) {
        ViewerDocumentWindow *target =
            placement == NewTabPlacement::afterSource ? spawnAnchor(anchor) : groupWindows(anchor).constLast();
        if (window != target) {
            TabGroupWindow *group = TabGroupWindow::groupOf(target);
            if (!group) {
                // An anchor never shown yet becomes a group of its own first.
                group = new TabGroupWindow(target->allowsTabbing());
                group->addWindow(target);
            }
            if (group->addWindow(window, target)) {
                if (placement == NewTabPlacement::afterSource && keepsSpawnChain(anchor))
                    anchor->controller()->lastSpawnedTab = window;
                if (select)
                    group->selectWindow(window);
            }
        }
    }
    if (show)
        show();
    if (!select && window && anchor) {
        TabGroupWindow *group = TabGroupWindow::groupOf(window);
        if (group && group == TabGroupWindow::groupOf(anchor))
            group->selectWindow(anchor);
    }
}

void syncWindowsMenuMembership(const QList<ViewerDocumentWindow *> &windows)
{
    for (ViewerDocumentWindow *window : windows) {
        TabGroupWindow *group = TabGroupWindow::groupOf(window);
        const ViewerDocumentWindow *selected = group ? group->selectedWindow() : nullptr;
        const bool excluded = selected && selected != window;
        if (window->isExcludedFromWindowsMenu() != excluded)
            window->setExcludedFromWindowsMenu(excluded);
    }
}

void rescueWindowsDetachedFromSpace(const QList<ViewerDocumentWindow *> &) {}

std::optional<QString> viewerPath(const ViewerDocumentWindow *window)
{
    const ViewerWindowControlling *controller = window ? window->controller() : nullptr;
    if (!controller || controller->windowRole() != ViewerWindowControlling::Role::viewer)
        return std::nullopt;
    const std::optional<QString> path = controller->currentFilePath();
    if (!path)
        return std::nullopt;
    return pathKey(*path);
}

std::optional<SessionTabGroup> tabGroup(const ViewerDocumentWindow *window)
{
    if (!window)
        return std::nullopt;
    TabGroupWindow *group = TabGroupWindow::groupOf(window);
    const QList<ViewerDocumentWindow *> windows =
        group ? group->windows() : QList<ViewerDocumentWindow *>{const_cast<ViewerDocumentWindow *>(window)};
    const ViewerDocumentWindow *selected = group && group->selectedWindow() ? group->selectedWindow() : window;

    SessionTabGroup result;
    for (const ViewerDocumentWindow *member : windows) {
        if (const std::optional<QString> path = viewerPath(member))
            result.paths.append(*path);
    }
    if (result.paths.isEmpty())
        return std::nullopt;
    result.selectedPath = viewerPath(selected);
    if (group) // a window never shown has no frame yet
        result.frame = group->frameDescriptor();
    return result;
}

} // namespace tandro::ViewerTabGrouping
