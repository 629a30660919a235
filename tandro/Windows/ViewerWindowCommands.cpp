/*
 * Ties window commands to three functions: one computes how the command's controls look, one
 * decides whether it may run, and one runs it. The first two read a ViewerMenuValidationSource
 * snapshot and change nothing, while the third acts on the live window, so a caller tests
 * `allowed` before it calls `perform`. Lookups go through `entry` into a table built on first use.
 * The remaining functions translate between display modes or comparison targets and the commands
 * that select them.
 */
#include "tandro/Windows/ViewerWindowCommands.h"

#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowControllerHost.h"

namespace tandro {

namespace ViewerWindowCommands {

namespace {

using Source = ViewerMenuValidationSource;
using Window = ViewerWindowController;

// The command's own operation checks what the document allows.
bool always(const Source &)
{
    return true;
}

// Sets the enabled flag alone; `segmentState` and `comparisonState` start from this and then fill
// in the check mark, keys or visibility.
CommandState enabledIf(bool enabled)
{
    return CommandState{enabled};
}

// A toggle: on or off, titled for what choosing it does.
CommandState toggle(bool enabled, bool on, QString title)
{
    return CommandState{enabled, on, std::move(title)};
}

// The page's find and jump bar: searching, or stepping through jump targets
// of documents that cannot be searched.
bool findsOrJumps(const Source &source)
{
    // A document with canFind false but one available jump kind still passes, so find next and
    // find previous stay usable there while the find command itself is disabled.
    return source.capabilities.canFind || !source.capabilities.availableJumpKinds().isEmpty();
}

// An empty result means the diff cannot be toggled from the current mode. The toggleDiff entry
// uses that one test for both its enabled state and its condition, so the two agree.
std::optional<ViewerDisplayMode> diffToggled(const Source &source)
{
    const ViewerCapabilities caps = source.capabilities;
    // The capabilities are captured by value, so the predicate does not depend on how long
    // `source` lives.
    return togglingDiff(source.effectiveMode, [caps](ViewerDisplayMode mode) { return caps.allowsMode(mode); });
}

// A mode item is checked while its side is shown, with or without its diff;
// the item of the other side takes the key that switches sides.
CommandState segmentState(ViewerDisplayMode segment, const Source &source)
{
    CommandState state = enabledIf(source.capabilities.allowsMode(segment));
    // Compares sides, not exact modes: with `diff` in effect, the source item is checked and the
    // rendered item is not.
    const bool shown = isSourceMode(segment) == isSourceMode(source.effectiveMode);
    state.checked = shown;
    const CommandRow &row = CommandTable::row(segmentCommand(segment));
    // The row's own keys must be assigned before the append below, which reaches into `state.keys`
    // and adds to this state's list, leaving the shared row as it is.
    state.keys = row.keys;
    // At most one of the two mode items gets the switch keys, since one side is shown at a time;
    // without a source toggle neither does.
    if (!shown && source.capabilities.canToggleSourceMode)
        state.keys->append(row.switchKeys);
    return state;
}

// Choosing the side not shown switches through the source toggle, which
// remembers the mode left (a rendered diff comes back as it was).
void chooseSide(Window &window, ViewerDisplayMode segment)
{
    // From `renderedDiff`, choosing source takes the toggle. Choosing the side already shown, or
    // having no source toggle, passes the plain segment to `chooseDisplayMode` instead.
    if (isSourceMode(segment) != isSourceMode(window.effectiveDisplayMode()) &&
        window.capabilities().canToggleSourceMode)
        window.documentArea().presenter().toggleSourceView();
    else
        window.chooseDisplayMode(segment);
}

// Only the targets that make sense for the repository are offered.
CommandState comparisonState(GitComparisonTarget target, const Source &source)
{
    CommandState state = enabledIf(source.comparison.isEnabled);
    // Visibility and the check mark are worked out independently: a selected target that is not
    // selectable is marked checked but stays hidden.
    state.visible = source.comparison.selectableTargets.contains(target);
    state.checked = target == source.comparison.selectedTarget;
    return state;
}

void chooseComparisonTarget(Window &window, GitComparisonTarget target)
{
    window.documentArea().presenter().setComparisonTarget(target);
    // Comes after the new target is set, so that the refreshed controls are computed from it.
    window.refreshChrome();
}

DocumentCommandController &commands(Window &window)
{
    return window.documentArea().documentCommands();
}

QList<Entry> makeEntries()
{
    using C = Command;
    using M = ViewerDisplayMode;
    using T = GitComparisonTarget;
    // Each row gives the command, its state, its condition and its action. The lambdas become
    // plain function pointers, so they cannot capture anything and must take what they need from
    // their argument. Where the condition is `always`, a disabled look does not block the action:
    // with canZoom false the zoom items are greyed, yet `allowed` still returns true.
    return {
        {C::printDocument, [](const Source &s) { return enabledIf(s.capabilities.canPrint); }, always,
         [](Window &w) { commands(w).printDocument(w.documentWindow()); }},
        {C::find, [](const Source &s) { return enabledIf(s.capabilities.canFind); },
         [](const Source &s) { return s.capabilities.canFind; },
         [](Window &w) { commands(w).renderer().toggleFind(); }},
        {C::findNext, [](const Source &s) { return enabledIf(findsOrJumps(s)); }, findsOrJumps,
         [](Window &w) { commands(w).renderer().findNext(); }},
        {C::findPrevious, [](const Source &s) { return enabledIf(findsOrJumps(s)); }, findsOrJumps,
         [](Window &w) { commands(w).renderer().findPrevious(); }},
        {C::documentJump, [](const Source &s) { return enabledIf(findsOrJumps(s)); }, always,
         [](Window &w) { commands(w).toggleJump(); }},
        {C::resetZoom, [](const Source &s) { return enabledIf(s.capabilities.canZoom); }, always,
         [](Window &w) { commands(w).changeZoom(ZoomChange::reset); }},
        {C::zoomIn, [](const Source &s) { return enabledIf(s.capabilities.canZoom); }, always,
         [](Window &w) { commands(w).changeZoom(ZoomChange::zoomIn); }},
        {C::zoomOut, [](const Source &s) { return enabledIf(s.capabilities.canZoom); }, always,
         [](Window &w) { commands(w).changeZoom(ZoomChange::zoomOut); }},
        {C::showRendered, [](const Source &s) { return segmentState(M::rendered, s); }, always,
         [](Window &w) { chooseSide(w, M::rendered); }},
        {C::showSource, [](const Source &s) { return segmentState(M::source, s); }, always,
         [](Window &w) { chooseSide(w, M::source); }},
        {C::toggleDiff,
         [](const Source &s) {
             return toggle(diffToggled(s).has_value(), showsDiff(s.effectiveMode),
                           ViewerCommandTitles::diff(showsDiff(s.effectiveMode)));
         },
         [](const Source &s) { return diffToggled(s).has_value(); }, [](Window &w) { w.documentArea().toggleDiff(); }},
        {C::toggleDiffLayout,
         [](const Source &s) {
             CommandState state = enabledIf(s.capabilities.canToggleDiffLayout);
             // The check mark stands for the side-by-side layout and is set even while the command
             // is disabled.
             state.checked = s.diffLayout == ViewerDiffBridge::Layout::sideBySide;
             return state;
         },
         [](const Source &s) { return s.capabilities.canToggleDiffLayout; },
         [](Window &w) {
             w.documentArea().diffPresenter().toggleLayout();
             // This window's own chrome first, with or without a delegate;
             // then every other window, whose diff-layout item shows the
             // shared preference too.
             w.refreshChrome();
             if (ViewerWindowControllerHost *delegate = w.delegate()) {
                 // With no delegate or no manager, the refresh above is the only one made here.
                 if (ViewerWindowManager *manager = delegate->windowManager())
                     manager->display().refreshAllWindows();
             }
         }},
        {C::compareWithParentBranch, [](const Source &s) { return comparisonState(T::parentBranch, s); }, always,
         [](Window &w) { chooseComparisonTarget(w, T::parentBranch); }},
        {C::compareWithDefaultBranch, [](const Source &s) { return comparisonState(T::defaultBranch, s); }, always,
         [](Window &w) { chooseComparisonTarget(w, T::defaultBranch); }},
        {C::compareWithHead, [](const Source &s) { return comparisonState(T::head, s); }, always,
         [](Window &w) { chooseComparisonTarget(w, T::head); }},
        {C::toggleLineNumbers,
         [](const Source &s) {
             return toggle(s.capabilities.canToggleLineNumbers, s.showLineNumbers,
                           ViewerCommandTitles::lineNumbers(s.showLineNumbers));
         },
         [](const Source &s) { return s.capabilities.canToggleLineNumbers; },
         [](Window &w) {
             ShowLineNumbersSetting &setting = w.documentArea().store().lineNumbersSetting();
             // Flips the setting's current value rather than the snapshot's `showLineNumbers`,
             // which was taken earlier to draw the controls.
             setting.setEnabled(!setting.isEnabled());
             w.refreshChrome();
         }},
        {C::toggleSidebar, [](const Source &s) { return enabledIf(s.canToggleSidebar); },
         [](const Source &s) { return s.hasSplitView && s.isViewerKind; },
         [](Window &w) {
             // The condition has already required a split view and the viewer kind, so a slide
             // window does not get this far when `allowed` is respected.
             w.splitView().toggleSidebar();
             w.refreshChrome();
         }},
        {C::focusSidebar, [](const Source &s) { return enabledIf(s.canFocusSidebar); },
         [](const Source &s) { return s.hasSplitView && !s.sidebarCollapsed; },
         // Into the list itself, at once when it is on screen.
         [](Window &w) { w.sidebar().model().tableFocuser().requestFocus(); }},
        {C::focusContentSurface, [](const Source &) { return enabledIf(true); }, always,
         [](Window &w) { commands(w).renderer().focusSurface(); }},
        {C::goBack, [](const Source &s) { return enabledIf(s.canGoBack); }, always,
         [](Window &w) { w.navigateHistory(-1); }},
        {C::goForward, [](const Source &s) { return enabledIf(s.canGoForward); }, always,
         [](Window &w) { w.navigateHistory(1); }},
        {C::toggleBookmark,
         [](const Source &s) {
             return toggle(s.capabilities.canBookmark, s.isBookmarked, ViewerCommandTitles::bookmark(s.isBookmarked));
         },
         [](const Source &s) { return s.capabilities.canBookmark; }, [](Window &w) { w.toggleBookmark(); }},
    };
}

const QList<Entry> &entries()
{
    // Initialised once, on the first call, even if several threads arrive together. The list is
    // const and lives until the process ends, so references into it stay valid.
    static const QList<Entry> table = makeEntries();
    return table;
}

} // namespace

const Entry *entry(Command command)
{
    return findCommandEntry(entries(), command);
}

bool allowed(Command command, const ViewerMenuValidationSource &source)
{
    const Entry *found = entry(command);
    // A command without a row yields false before the condition is called.
    return found && found->allowed(source);
}

ViewerDisplayMode modeForSegment(ViewerDisplayMode segment, ViewerDisplayMode effectiveMode,
                                 const std::function<bool(ViewerDisplayMode)> &canSelect)
{
    const bool sourceSide = isSourceMode(segment);
    const ViewerDisplayMode side = sourceSide ? ViewerDisplayMode::source : ViewerDisplayMode::rendered;
    const ViewerDisplayMode sideDiff = sourceSide ? ViewerDisplayMode::diff : ViewerDisplayMode::renderedDiff;
    // With `renderedDiff` in effect, the source segment gives `diff` if canSelect accepts it and
    // `source` otherwise. An empty canSelect counts as a refusal; it is tested first because
    // calling an empty std::function throws.
    if (showsDiff(effectiveMode) && canSelect && canSelect(sideDiff))
        return sideDiff;
    return side;
}

Command segmentCommand(ViewerDisplayMode segment)
{
    // Diff modes are accepted too and map to the command of their side.
    return isSourceMode(segment) ? Command::showSource : Command::showRendered;
}

Command comparisonCommand(GitComparisonTarget target)
{
    switch (target) {
    case GitComparisonTarget::parentBranch:
        return Command::compareWithParentBranch;
    case GitComparisonTarget::defaultBranch:
        return Command::compareWithDefaultBranch;
    case GitComparisonTarget::head:
        // Head leaves the switch for the final return, which also gives a result for a value
        // outside the listed cases.
        break;
    }
    return Command::compareWithHead;
}

} // namespace ViewerWindowCommands

} // namespace tandro
