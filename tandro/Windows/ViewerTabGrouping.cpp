/*
 * Places new windows as tabs beside an anchor, keeps the window menu's flags in step, pulls
 * windows over from other X11 desktops and describes tab groups for the saved session. Group
 * membership is looked up through TabGroupWindow::groupOf at each use, and a window without a
 * group is treated as a group of one. The one piece of state written across calls is the
 * controller's lastSpawnedTab: present sets it and spawnAnchor reads it to find where the next tab
 * goes. For a session, sessionLayout walks the tab windows and has tabGroup turn each into a list
 * of folders and files.
 */
#include "tandro/Windows/ViewerTabGrouping.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowControlling.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tandro::ViewerTabGrouping {

namespace {

// An atom the server knows already; none when no client ever named it.
xcb_atom_t existingAtom(xcb_connection_t *connection, const char *name)
{
    // The 1 asks for the atom only if it exists, so looking a name up never creates it on the
    // server. Waiting for the reply in the same expression makes this a blocking round trip.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // XCB hands its replies to the caller to free. The atom was copied out first, and free accepts
    // the null of a failed request.
    std::free(reply);
    return atom;
}

// A window property holding one CARDINAL; none when it is not set.
std::optional<uint32_t> cardinalProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    // Reads one 32-bit unit from offset 0 and leaves the property in place (the first 0 is the
    // delete flag).
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<uint32_t> value;
    // An unset property still gets a reply, with type none and format 0, so a non-null reply
    // proves nothing by itself. The length is in bytes: 4 is one CARDINAL.
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// The root holds the current desktop's number and receives the move request. If the query fails
// this is no window, the property read on it then fails too, and the caller skips that window.
xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_query_tree_reply_t *reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return root;
}

// The result holds at least the window itself when there is no group, so callers can take its last
// element or search it without a special case.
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
    // A null anchor comes back as null, and one without a controller has no chain to follow.
    if (!anchor || !keepsSpawnChain(anchor))
        return anchor;
    ViewerDocumentWindow *spawned = anchor->controller()->lastSpawnedTab;
    // The remembered tab may have left for another group since, and inserting after it there would
    // put the new tab in the wrong window.
    if (spawned && groupWindows(anchor).contains(spawned))
        return spawned;
    return anchor;
}

void present(ViewerDocumentWindow *window, ViewerDocumentWindow *anchor, NewTabPlacement placement, bool select,
             const std::function<void(ViewerDocumentWindow *)> &show)
{
    // Without a window or an anchor there is nothing to join, and only the show step at the end
    // runs.
    if (window && anchor) {
        ViewerDocumentWindow *target =
            placement == NewTabPlacement::afterSource ? spawnAnchor(anchor) : groupWindows(anchor).constLast();
        // With `end`, a window that is already the group's last tab is its own target and stays
        // where it is.
        if (window != target) {
            TabGroupWindow *group = TabGroupWindow::groupOf(target);
            if (!group) {
                // An anchor never shown yet becomes a group of its own first.
                group = new TabGroupWindow(target->allowsTabbing());
                group->addWindow(target);
            }
            if (group->addWindow(window, target)) {
                // The chain is kept on the anchor, not on the target. Opening B and then C from A
                // puts B after A, then C after B, giving A, B, C; without this record C would land
                // directly after A.
                if (placement == NewTabPlacement::afterSource && keepsSpawnChain(anchor))
                    anchor->controller()->lastSpawnedTab = window;
                if (select)
                    group->selectWindow(window);
            }
        }
    }
    // Looked up afresh, since the steps above may have just created the group or moved the window
    // into it.
    TabGroupWindow *group = window ? TabGroupWindow::groupOf(window) : nullptr;
    // A window that did not end up in the anchor's group is shown itself even without `select`, as
    // showing the anchor would not bring it up.
    const bool behindAnchor = !select && anchor && group && group == TabGroupWindow::groupOf(anchor);
    if (show)
        show(behindAnchor ? anchor : window);
}

void syncWindowsMenuMembership(const QList<ViewerDocumentWindow *> &windows)
{
    for (ViewerDocumentWindow *window : windows) {
        TabGroupWindow *group = TabGroupWindow::groupOf(window);
        const ViewerDocumentWindow *selected = group ? group->selectedWindow() : nullptr;
        // A window without a group, or in a group with no selected tab, is never excluded.
        const bool excluded = selected && selected != window;
        if (window->isExcludedFromWindowsMenu() != excluded)
            window->setExcludedFromWindowsMenu(excluded);
    }
}

void rescueWindowsDetachedFromSpace(const QList<ViewerDocumentWindow *> &windows)
{
    // The offscreen platform answers as X11 too, but without a connection.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_atom_t currentDesktop = existingAtom(connection, "_NET_CURRENT_DESKTOP");
    const xcb_atom_t windowDesktop = existingAtom(connection, "_NET_WM_DESKTOP");
    if (currentDesktop == XCB_ATOM_NONE || windowDesktop == XCB_ATOM_NONE)
        return;
    // A window on every desktop says so with this number.
    constexpr uint32_t allDesktops = 0xFFFFFFFF;
    // Tabs of one group share a top-level window, so this keeps the request to one for each of
    // them.
    QSet<const QWindow *> asked;
    for (ViewerDocumentWindow *window : windows) {
        // The tab group's window is the one on a desktop; one that was never
        // shown is on none yet.
        const QWidget *top = window ? window->window() : nullptr;
        const QWindow *handle = top ? top->windowHandle() : nullptr;
        // winId() would create a native window for one that has none yet, so such windows are
        // passed over before it is called.
        if (!handle || !handle->handle() || asked.contains(handle))
            continue;
        asked.insert(handle);
        const auto id = static_cast<xcb_window_t>(handle->winId());
        const xcb_window_t root = rootOf(connection, id);
        const std::optional<uint32_t> current = cardinalProperty(connection, root, currentDesktop);
        const std::optional<uint32_t> desktop = cardinalProperty(connection, id, windowDesktop);
        // With desktop 2 current, a window on 0 is asked over and one on 2 is left alone. A
        // missing number on either side leaves nothing to compare.
        if (!current || !desktop || *desktop == allDesktops || *desktop == *current)
            continue;
        // The window manager moves a window when asked through the root.
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = windowDesktop;
        event.data.data32[0] = *current;
        event.data.data32[1] = 1; // asked by the application itself
        // The redirect mask on the root is held by the window manager, which is how the message
        // reaches it rather than the window named in the event.
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }
    // XCB only queues requests; one flush after the loop sends them together.
    xcb_flush(connection);
}

std::optional<QString> viewerPath(const ViewerDocumentWindow *window)
{
    const ViewerWindowControlling *controller = window ? window->controller() : nullptr;
    if (!controller || controller->windowRole() != ViewerWindowControlling::Role::viewer)
        return std::nullopt;
    const std::optional<QString> path = controller->currentFilePath();
    if (!path)
        return std::nullopt;
    // The path has gone through pathKey, so compare it only with paths treated the same way.
    return pathKey(*path);
}

// The resolved path of the folder a tab lists (a folder tab, or a viewer
// window listing one over its document).
static std::optional<QString> listedFolder(const ViewerDocumentWindow *window)
{
    const ViewerWindowControlling *controller = window ? window->controller() : nullptr;
    // Only slide windows are ruled out here, while viewerPath accepts the viewer role alone; a
    // folder tab therefore has a listed folder but no viewer path.
    if (!controller || controller->windowRole() == ViewerWindowControlling::Role::slide)
        return std::nullopt;
    const std::optional<QString> folder = controller->presentedFolder();
    if (!folder)
        return std::nullopt;
    return pathKey(*folder);
}

std::optional<SessionTabGroup> tabGroup(const ViewerDocumentWindow *window)
{
    if (!window)
        return std::nullopt;
    TabGroupWindow *group = TabGroupWindow::groupOf(window);
    // The cast only satisfies the list's element type; the members are read through const pointers
    // below.
    const QList<ViewerDocumentWindow *> windows =
        group ? group->windows() : QList<ViewerDocumentWindow *>{const_cast<ViewerDocumentWindow *>(window)};
    const ViewerDocumentWindow *selected = group && group->selectedWindow() ? group->selectedWindow() : window;

    QList<SessionTab> tabs;
    std::optional<QString> selectedPath;
    for (const ViewerDocumentWindow *member : windows) {
        std::optional<SessionTab> tab;
        // A listed folder is what the tab shows, also over a document.
        if (const std::optional<QString> folder = listedFolder(member))
            tab = SessionTab{*folder, true, viewerPath(member)};
        else if (const std::optional<QString> path = viewerPath(member))
            tab = SessionTab{*path, false, std::nullopt};
        // Tabs with neither folder nor file are dropped. If the selected tab is one of them,
        // selectedPath stays empty.
        if (!tab)
            continue;
        tabs.append(*tab);
        if (member == selected)
            selectedPath = tab->path;
    }
    if (tabs.isEmpty())
        return std::nullopt;
    // A window never shown has no frame yet.
    return SessionTabGroup::fromTabs(tabs, selectedPath, group ? group->frameDescriptor() : std::nullopt);
}

SessionLayout sessionLayout()
{
    // The ordered windows come first and the remaining top-level tab windows are appended, so one
    // missing from that order is still saved, at the end.
    QList<TabGroupWindow *> windows = TabGroupWindow::orderedWindows();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *group = qobject_cast<TabGroupWindow *>(top);
        if (group && !windows.contains(group))
            windows.append(group);
    }
    SessionLayout layout;
    for (TabGroupWindow *window : std::as_const(windows)) {
        // The count check also protects constFirst below, which needs a non-empty list.
        if (!window->isVisible() || window->count() == 0)
            continue;
        if (std::optional<SessionTabGroup> group = tabGroup(window->windows().constFirst()))
            layout.groups.append(*group);
    }
    return layout;
}

ViewerDocumentWindow *frontWindow()
{
    // Hidden tab windows are stepped over, so the next one in the order can answer instead.
    for (TabGroupWindow *group : TabGroupWindow::orderedWindows()) {
        if (group->isVisible() && group->selectedWindow())
            return group->selectedWindow();
    }
    return nullptr;
}

} // namespace tandro::ViewerTabGrouping
