#include "tandro/Windows/ViewerWindowCommands.h"

#include "tandro/Git/GitComparisonBaseResolver.h"

namespace tandro {

namespace ViewerWindowCommands {

bool allowed(ViewerCommand command, const ViewerCommandState &state)
{
    const ViewerCapabilities &caps = state.capabilities;
    switch (command) {
    case ViewerCommand::zoomIn:
    case ViewerCommand::zoomOut:
    case ViewerCommand::resetZoom:
    case ViewerCommand::printDocument:
    case ViewerCommand::documentJump:
    case ViewerCommand::toggleSourceView:
    case ViewerCommand::goBack:
    case ViewerCommand::goForward:
    case ViewerCommand::focusContentSurface:
        // Their own operations check what the document allows.
        return true;
    case ViewerCommand::find:
        return caps.canFind;
    case ViewerCommand::findNext:
    case ViewerCommand::findPrevious:
        // Also steps through jump targets of documents that cannot be searched.
        return caps.canFind || !caps.availableJumpKinds().isEmpty();
    case ViewerCommand::toggleLineNumbers:
        return caps.canToggleLineNumbers;
    case ViewerCommand::selectDisplayMode:
        return state.senderTag && segmentForTag(*state.senderTag).has_value();
    case ViewerCommand::toggleDiff:
        return state.canSelect && togglingDiff(state.effectiveMode, state.canSelect).has_value();
    case ViewerCommand::selectComparisonTarget:
        return state.senderTag && ComparisonTargetPresentation::target(*state.senderTag).has_value();
    case ViewerCommand::toggleDiffLayout:
        return caps.canToggleDiffLayout;
    case ViewerCommand::toggleBookmark:
        return caps.canBookmark;
    case ViewerCommand::focusSidebar:
        return state.hasSplitView && !state.sidebarCollapsed;
    case ViewerCommand::toggleSidebar:
        return state.hasSplitView && state.isViewerKind;
    }
    return false;
}

ViewerDisplayMode modeForSegment(ViewerDisplayMode segment, ViewerDisplayMode effectiveMode,
                                 const std::function<bool(ViewerDisplayMode)> &canSelect)
{
    const bool sourceSide = isSourceMode(segment);
    const ViewerDisplayMode side = sourceSide ? ViewerDisplayMode::source : ViewerDisplayMode::rendered;
    const ViewerDisplayMode sideDiff = sourceSide ? ViewerDisplayMode::diff : ViewerDisplayMode::renderedDiff;
    if (showsDiff(effectiveMode) && canSelect && canSelect(sideDiff))
        return sideDiff;
    return side;
}

std::optional<ViewerDisplayMode> segmentForTag(int tag)
{
    if (tag < 1 || tag > static_cast<int>(ModeSegments::modes.size()))
        return std::nullopt;
    return ModeSegments::modes[static_cast<size_t>(tag - 1)];
}

} // namespace ViewerWindowCommands

} // namespace tandro
