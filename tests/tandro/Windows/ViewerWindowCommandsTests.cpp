// Which document commands a window carries out, and the mode a mode segment
// leads to.
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Windows/ViewerWindowCommands.h"

#include <gtest/gtest.h>

using namespace tandro;

namespace {

ViewerCapabilities none()
{
    return {};
}

ViewerCapabilities with(bool ViewerCapabilities::*flag)
{
    ViewerCapabilities caps;
    caps.*flag = true;
    return caps;
}

std::function<bool(ViewerDisplayMode)> only(std::initializer_list<ViewerDisplayMode> modes)
{
    QList<ViewerDisplayMode> allowed(modes);
    return [allowed](ViewerDisplayMode mode) { return allowed.contains(mode); };
}

} // namespace

TEST(ViewerWindowCommandsTest, ConditionsFollowTheCapabilitiesTheSenderAndTheSidebar)
{
    struct Case {
        const char *name;
        ViewerCommand command;
        ViewerCommandState state;
        bool allowed;
    };
    const int headTag = ComparisonTargetPresentation::menuItemTag(GitComparisonTarget::head);
    const std::vector<Case> cases = {
        {"zoom needs nothing", ViewerCommand::zoomIn, {none()}, true},
        {"print needs nothing", ViewerCommand::printDocument, {none()}, true},
        {"history needs nothing", ViewerCommand::goBack, {none()}, true},
        {"find needs canFind", ViewerCommand::find, {none()}, false},
        {"find with canFind", ViewerCommand::find, {with(&ViewerCapabilities::canFind)}, true},
        {"find next with search", ViewerCommand::findNext, {with(&ViewerCapabilities::canFind)}, true},
        {"find next steps through headings of an unsearchable page",
         ViewerCommand::findNext,
         {with(&ViewerCapabilities::canJumpToHeading)},
         true},
        {"find previous steps through change blocks",
         ViewerCommand::findPrevious,
         {with(&ViewerCapabilities::canJumpToChangeBlock)},
         true},
        {"find next with neither", ViewerCommand::findNext, {with(&ViewerCapabilities::canJump)}, false},
        {"line numbers need code", ViewerCommand::toggleLineNumbers, {none()}, false},
        {"line numbers on code",
         ViewerCommand::toggleLineNumbers,
         {with(&ViewerCapabilities::canToggleLineNumbers)},
         true},
        {"bookmark", ViewerCommand::toggleBookmark, {with(&ViewerCapabilities::canBookmark)}, true},
        {"bookmark not allowed", ViewerCommand::toggleBookmark, {none()}, false},
        {"diff layout", ViewerCommand::toggleDiffLayout, {with(&ViewerCapabilities::canToggleDiffLayout)}, true},
        {"diff layout outside a diff", ViewerCommand::toggleDiffLayout, {none()}, false},
        {"mode item 1", ViewerCommand::selectDisplayMode, {none(), {}, {}, 1}, true},
        {"mode item 2", ViewerCommand::selectDisplayMode, {none(), {}, {}, 2}, true},
        {"mode item 3 names no segment", ViewerCommand::selectDisplayMode, {none(), {}, {}, 3}, false},
        {"mode without a menu item", ViewerCommand::selectDisplayMode, {none()}, false},
        {"comparison target item", ViewerCommand::selectComparisonTarget, {none(), {}, {}, headTag}, true},
        {"comparison target item 0", ViewerCommand::selectComparisonTarget, {none(), {}, {}, 0}, false},
        {"diff from rendered when the rendered diff may show",
         ViewerCommand::toggleDiff,
         {none(), ViewerDisplayMode::rendered, only({ViewerDisplayMode::renderedDiff})},
         true},
        {"diff from source falls back to the rendered diff",
         ViewerCommand::toggleDiff,
         {none(), ViewerDisplayMode::source, only({ViewerDisplayMode::renderedDiff})},
         true},
        {"no diff counterpart", ViewerCommand::toggleDiff, {none(), ViewerDisplayMode::source, only({})}, false},
        {"leaving a diff",
         ViewerCommand::toggleDiff,
         {none(), ViewerDisplayMode::diff, only({ViewerDisplayMode::source})},
         true},
        {"sidebar focus when open", ViewerCommand::focusSidebar, {none(), {}, {}, {}, true, false}, true},
        {"sidebar focus when collapsed", ViewerCommand::focusSidebar, {none(), {}, {}, {}, true, true}, false},
        {"sidebar focus without a split view", ViewerCommand::focusSidebar, {none(), {}, {}, {}, false, false}, false},
        {"sidebar toggle in a viewer window",
         ViewerCommand::toggleSidebar,
         {none(), {}, {}, {}, true, true, true},
         true},
        {"sidebar toggle in a slide window",
         ViewerCommand::toggleSidebar,
         {none(), {}, {}, {}, true, true, false},
         false},
        {"sidebar toggle without a split view",
         ViewerCommand::toggleSidebar,
         {none(), {}, {}, {}, false, true, true},
         false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ViewerWindowCommands::allowed(c.command, c.state), c.allowed) << c.name;
}

TEST(ViewerWindowCommandsTest, ChoosingASideKeepsAShownDiffWhenThatSidesDiffMayShow)
{
    using M = ViewerDisplayMode;
    struct Case {
        M segment;
        M effective;
        std::function<bool(M)> canSelect;
        M expected;
    };
    const std::vector<Case> cases = {
        {M::source, M::rendered, only({M::diff, M::renderedDiff}), M::source},
        {M::source, M::renderedDiff, only({M::diff}), M::diff},
        {M::source, M::renderedDiff, only({}), M::source},
        {M::rendered, M::diff, only({M::renderedDiff}), M::renderedDiff},
        {M::rendered, M::diff, only({M::diff}), M::rendered},
        {M::rendered, M::source, only({M::renderedDiff}), M::rendered},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ViewerWindowCommands::modeForSegment(c.segment, c.effective, c.canSelect), c.expected)
            << rawValue(c.segment).toStdString() << " from " << rawValue(c.effective).toStdString();
    }
    EXPECT_EQ(ViewerWindowCommands::segmentForTag(1), M::rendered);
    EXPECT_EQ(ViewerWindowCommands::segmentForTag(2), M::source);
    EXPECT_EQ(ViewerWindowCommands::segmentForTag(0), std::nullopt);
}
