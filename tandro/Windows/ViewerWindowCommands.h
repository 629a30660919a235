#pragma once

#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ViewerDisplayMode.h"

#include <functional>
#include <optional>

namespace tandro {

// The document commands a viewer window answers (menus, toolbar, keys).
enum class ViewerCommand {
    zoomIn,
    zoomOut,
    resetZoom,
    printDocument,
    find,
    findNext,
    findPrevious,
    documentJump,
    toggleLineNumbers,
    toggleSourceView,
    selectDisplayMode,
    toggleDiff,
    selectComparisonTarget,
    toggleDiffLayout,
    toggleBookmark,
    goBack,
    goForward,
    focusContentSurface,
    focusSidebar,
    toggleSidebar,
};

// What a command's condition reads, taken at the moment of the command.
struct ViewerCommandState {
    ViewerCapabilities capabilities;
    ViewerDisplayMode effectiveMode = ViewerDisplayMode::rendered;
    // Whether the window may show a mode now; none selects nothing.
    std::function<bool(ViewerDisplayMode)> canSelect;
    // The tag of the menu item that sent the command, when one did.
    std::optional<int> senderTag;
    bool hasSplitView = false;
    bool sidebarCollapsed = true;
    // An ordinary viewer window (a slide window's sidebar stays hidden).
    bool isViewerKind = false;
};

namespace ViewerWindowCommands {

// Whether the command does anything now; a command whose condition fails
// does nothing, also when the control that sent it looked enabled.
bool allowed(ViewerCommand command, const ViewerCommandState &state);

// The mode a mode segment ("rendered" or "source") leads to: that side,
// keeping a shown diff when the same side's diff may be shown.
ViewerDisplayMode modeForSegment(ViewerDisplayMode segment, ViewerDisplayMode effectiveMode,
                                 const std::function<bool(ViewerDisplayMode)> &canSelect);

// The mode segment a menu item's tag (1 or 2) stands for.
std::optional<ViewerDisplayMode> segmentForTag(int tag);

} // namespace ViewerWindowCommands

} // namespace tandro
