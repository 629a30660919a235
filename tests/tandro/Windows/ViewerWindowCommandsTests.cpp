// Which document commands a window carries out, and the mode a mode segment
// leads to.
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Windows/ViewerWindowCommands.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

using Source = ViewerMenuValidationSource;

// Checks the rules that decide whether a window carries out a command, without building a window.
// Small helpers make a ViewerMenuValidationSource that differs from the default in one respect,
// and tables pair it with a command and the expected answer. Further tests cover which mode a side
// leads to and whether the command table and the window's own entries agree. Nothing is shared
// between tests, so rows can be added or moved freely.
ViewerCapabilities none()
{
    return {};
}

// Switches on one capability and leaves the rest at their defaults. A row that passes with this
// and fails with none shows that this very flag opens the command.
ViewerCapabilities with(bool ViewerCapabilities::*flag)
{
    ViewerCapabilities caps;
    caps.*flag = true;
    return caps;
}

// The modes are copied into a list that the returned function owns. An initializer list refers to
// a temporary array that is gone by the time the function is called.
std::function<bool(ViewerDisplayMode)> only(std::initializer_list<ViewerDisplayMode> modes)
{
    QList<ViewerDisplayMode> allowed(modes);
    return [allowed](ViewerDisplayMode mode) { return allowed.contains(mode); };
}

Source state(ViewerCapabilities caps)
{
    Source source;
    source.capabilities = caps;
    return source;
}

// Shows `mode` and may show only `allowed`.
Source showing(ViewerDisplayMode mode, std::initializer_list<ViewerDisplayMode> allowed)
{
    Source source;
    source.effectiveMode = mode;
    ViewerCapabilities &caps = source.capabilities;
    // Each allowed mode switches on its own flag, and the "or" keeps the flags set in earlier
    // turns. With {diff}, canSelectDiffMode ends up true and the other three stay as they were; an
    // empty list changes nothing.
    for (const ViewerDisplayMode other : allowed) {
        caps.canSelectPreviewMode = caps.canSelectPreviewMode || other == ViewerDisplayMode::rendered;
        caps.canSelectSourceMode = caps.canSelectSourceMode || other == ViewerDisplayMode::source;
        caps.canSelectDiffMode = caps.canSelectDiffMode || other == ViewerDisplayMode::diff;
        caps.canSelectRenderedDiffMode = caps.canSelectRenderedDiffMode || other == ViewerDisplayMode::renderedDiff;
    }
    return source;
}

// Toggling needs a split view and a viewer window, while focusing needs a split view whose sidebar
// is open. The window kind therefore defaults to false, and the focus rows leave it out.
Source withSidebar(bool hasSplitView, bool collapsed, bool viewerKind = false)
{
    Source source;
    source.hasSplitView = hasSplitView;
    source.sidebarCollapsed = collapsed;
    source.isViewerKind = viewerKind;
    return source;
}

} // namespace

TEST(ViewerWindowCommandsTest, ConditionsFollowTheCapabilitiesAndTheSidebar)
{
    struct Case {
        const char *name;
        Command command;
        Source state;
        bool allowed;
    };
    // Find next and previous accept searching, headings or change blocks, but canJump alone is not
    // enough. Leaving a diff counts as toggling it, so that row is allowed from diff mode. A
    // collapsed sidebar blocks focusing but not toggling, since toggling is how it gets opened.
    const std::vector<Case> cases = {
        {"zoom needs nothing", Command::zoomIn, state(none()), true},
        {"print needs nothing", Command::printDocument, state(none()), true},
        {"history needs nothing", Command::goBack, state(none()), true},
        {"find needs canFind", Command::find, state(none()), false},
        {"find with canFind", Command::find, state(with(&ViewerCapabilities::canFind)), true},
        {"find next with search", Command::findNext, state(with(&ViewerCapabilities::canFind)), true},
        {"find next steps through headings of an unsearchable page", Command::findNext,
         state(with(&ViewerCapabilities::canJumpToHeading)), true},
        {"find previous steps through change blocks", Command::findPrevious,
         state(with(&ViewerCapabilities::canJumpToChangeBlock)), true},
        {"find next with neither", Command::findNext, state(with(&ViewerCapabilities::canJump)), false},
        {"line numbers need code", Command::toggleLineNumbers, state(none()), false},
        {"line numbers on code", Command::toggleLineNumbers, state(with(&ViewerCapabilities::canToggleLineNumbers)),
         true},
        {"bookmark", Command::toggleBookmark, state(with(&ViewerCapabilities::canBookmark)), true},
        {"bookmark not allowed", Command::toggleBookmark, state(none()), false},
        {"diff layout", Command::toggleDiffLayout, state(with(&ViewerCapabilities::canToggleDiffLayout)), true},
        {"diff layout outside a diff", Command::toggleDiffLayout, state(none()), false},
        {"rendered side", Command::showRendered, state(none()), true},
        {"source side", Command::showSource, state(none()), true},
        {"comparison target", Command::compareWithHead, state(none()), true},
        {"diff from rendered when the rendered diff may show", Command::toggleDiff,
         showing(ViewerDisplayMode::rendered, {ViewerDisplayMode::renderedDiff}), true},
        {"diff from source falls back to the rendered diff", Command::toggleDiff,
         showing(ViewerDisplayMode::source, {ViewerDisplayMode::renderedDiff}), true},
        {"no diff counterpart", Command::toggleDiff, showing(ViewerDisplayMode::source, {}), false},
        {"leaving a diff", Command::toggleDiff, showing(ViewerDisplayMode::diff, {ViewerDisplayMode::source}), true},
        {"sidebar focus when open", Command::focusSidebar, withSidebar(true, false), true},
        {"sidebar focus when collapsed", Command::focusSidebar, withSidebar(true, true), false},
        {"sidebar focus without a split view", Command::focusSidebar, withSidebar(false, false), false},
        {"sidebar toggle in a viewer window", Command::toggleSidebar, withSidebar(true, true, true), true},
        {"sidebar toggle in a slide window", Command::toggleSidebar, withSidebar(true, true, false), false},
        {"sidebar toggle without a split view", Command::toggleSidebar, withSidebar(false, true, true), false},
        {"not a window's command", Command::quit, state(none()), false},
        {"the document area's own key", Command::rotateClockwise, state(none()), false},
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
    // The last two columns are what may be selected and what should result. From the rendered
    // diff, Source leads to the diff if that may be selected and to plain source otherwise. From a
    // plain mode it leads to the plain side, even where a diff could be selected: rendered from
    // source stays rendered.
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
    // Both modes of a side share one command, so a diff mode maps to the command of the side it
    // belongs to.
    EXPECT_EQ(ViewerWindowCommands::segmentCommand(M::rendered), Command::showRendered);
    EXPECT_EQ(ViewerWindowCommands::segmentCommand(M::renderedDiff), Command::showRendered);
    EXPECT_EQ(ViewerWindowCommands::segmentCommand(M::diff), Command::showSource);
    // Each target's command is its own, titled as the target is.
    QSet<Command> targets;
    for (const GitComparisonTarget target : allGitComparisonTargets) {
        const Command command = ViewerWindowCommands::comparisonCommand(target);
        targets.insert(command);
        EXPECT_EQ(localized(CommandTable::row(command).titleKey), ComparisonTargetPresentation::title(target));
    }
    // The set drops duplicates, so a size of 3 shows that no two targets share a command.
    EXPECT_EQ(targets.size(), 3);
}

// A document command of the table is the window's to carry out, all but the
// one whose key the document area takes itself.
TEST(ViewerWindowCommandsTest, EveryDocumentCommandOfTheTableHasItsEntry)
{
    for (const CommandRow &row : CommandTable::rows()) {
        if (row.scope != CommandScope::document)
            continue;
        // Compares two truths, so it fails in both directions: for a document row without an
        // entry, and for an entry given to the one key that the document area handles itself.
        EXPECT_EQ(ViewerWindowCommands::entry(row.command) != nullptr, row.command != Command::rotateClockwise)
            << row.titleKey;
    }
    EXPECT_EQ(ViewerWindowCommands::entry(Command::quit), nullptr);
}
