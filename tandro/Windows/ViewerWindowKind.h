#pragma once

namespace tandro {

// What a viewer window is, fixed when it is built: an ordinary document
// window, or a slide window (a document on its own: never reused, no
// toolbar, never in a tab group).
enum class ViewerWindowKind { viewer = 0, slide = 1 };

// Where a new tab goes: after the last tab of the anchor's group, or right
// after the anchor (after the tab the anchor opened last, while that one is
// still in the group).
enum class NewTabPlacement { end = 0, afterSource = 1 };

} // namespace tandro
