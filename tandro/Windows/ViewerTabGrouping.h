#pragma once

#include "tandro/Git/SessionTabGroup.h"
#include "tandro/Session/SessionLayout.h"
#include "tandro/Windows/ViewerWindowKind.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tandro {

class ViewerDocumentWindow;

// What the application does with tab groups itself: showing a new window as
// a tab beside an anchor, the window menu's membership, and a group's
// description for the saved session.
namespace ViewerTabGrouping {

// Shows `window` as a tab of the anchor's group: after the anchor's spawn
// anchor for `afterSource`, after the group's last tab for `end`. `show`
// brings up the tab window through the tab it is given: the new one, or,
// without `select`, the anchor, which stays selected all along (a tab
// selected for a moment would flash its title and build its page).
void present(ViewerDocumentWindow *window, ViewerDocumentWindow *anchor, NewTabPlacement placement, bool select,
             const std::function<void(ViewerDocumentWindow *)> &show);

// The window after which an `afterSource` tab goes: the tab the anchor
// opened last while it is still in the anchor's group, else the anchor.
ViewerDocumentWindow *spawnAnchor(ViewerDocumentWindow *anchor);

// Leaves a tab out of the window menu when its group's selected tab is
// another one; the flag is written only when it changes.
void syncWindowsMenuMembership(const QList<ViewerDocumentWindow *> &windows);

// Asks the window manager to bring the windows (their tab groups) that sit
// on another virtual desktop than the current one onto the current one
// (X11, by the desktop protocol every current window manager follows).
// Windows on every desktop stay. Where the display server lets no
// application move windows between desktops (Wayland, offscreen), or no
// window manager keeps desktops, nothing happens.
void rescueWindowsDetachedFromSpace(const QList<ViewerDocumentWindow *> &windows);

// The resolved path of the file a viewer window (not a slide window, not a
// blank tab) shows.
std::optional<QString> viewerPath(const ViewerDocumentWindow *window);

// The window's group in tab order as the session saves it: its viewer
// windows' files and the folders its tabs list; none when it holds neither.
std::optional<SessionTabGroup> tabGroup(const ViewerDocumentWindow *window);

// The tab windows shown now, the one active last first, as the session saves
// them.
SessionLayout sessionLayout();

// The selected tab of the tab window that was active last and is still
// shown (a dialog or panel in front does not change it); none without one.
ViewerDocumentWindow *frontWindow();

} // namespace ViewerTabGrouping

} // namespace tandro
