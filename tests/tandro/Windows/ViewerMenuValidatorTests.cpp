// Which window items are enabled, and the titles, check marks and
// visibility they take from the window's state.
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Windows/ViewerMenuValidator.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// A window's state: a repository whose default branch is its parent.
struct FakeSource : ViewerMenuValidationSource {
    // Gives each case a window whose comparison and sidebar are both available, so a case only
    // states what differs from that.
    FakeSource()
    {
        // parentBranch is the chosen target and the list holds the selectable ones. The default
        // branch is left out of that list, which is why its item is expected to be hidden.
        comparison = {
            GitComparisonTarget::parentBranch, {GitComparisonTarget::parentBranch, GitComparisonTarget::head}, true};
        canToggleSidebar = true;
        canFocusSidebar = true;
    }
};

// A window that answers with its state.
class FakeWindow : public CommandPerforming {
public:
    FakeSource source;
    // Works the states out from the source on each call and keeps nothing, so a test can change
    // the source between two openings of a menu.
    QList<CommandState> commandStates(const QList<Command> &commands) const override
    {
        return ViewerMenuValidator::validate(commands, source);
    }
    bool perform(Command) override { return false; }
};

using Arrange = std::function<void(FakeSource &)>;

// Builds an arrangement that sets the named capabilities. It only ever turns flags on; the others
// keep the value ViewerCapabilities gives them.
Arrange caps(std::initializer_list<bool ViewerCapabilities::*> flags)
{
    // The array behind an initializer_list does not outlive the call, so the flags are copied into
    // a list that the returned lambda owns.
    QList<bool ViewerCapabilities::*> list(flags);
    return [list](FakeSource &source) {
        for (bool ViewerCapabilities::*flag : list)
            source.capabilities.*flag = true;
    };
}

// Runs the first arrangement and then the second, so the second wins where both write the same
// field. Both are captured by copy because the lambda outlives the parameters.
Arrange both(Arrange first, Arrange second)
{
    return [first, second](FakeSource &source) {
        first(source);
        second(source);
    };
}

Arrange inMode(ViewerDisplayMode mode)
{
    return [mode](FakeSource &source) { source.effectiveMode = mode; };
}

// The loop calls every case's arrangement without testing it, and calling an empty std::function
// throws. A case that changes nothing therefore needs this do-nothing lambda.
const Arrange nothing = [](FakeSource &) {};

// Serves as both the text an item starts with and the default expected title. A case that names no
// title thereby checks that the text was left alone.
const QString untouched = QStringLiteral("(untouched)");

} // namespace

TEST(ViewerMenuValidatorTest, ItemsFollowTheWindowsState)
{
    // The cases fill these fields by position, so their order matters. A case that expects a check
    // mark but no new title has to write `untouched` first to reach `checked`.
    struct Case {
        const char *name;
        Command command;
        Arrange arrange;
        bool enabled;
        QString title = untouched; // the title the item takes
        // With nullopt the check mark is not examined at all; it does not mean that the item must
        // be uncheckable.
        std::optional<bool> checked = std::nullopt;
        // Separate from `enabled`: the default branch case expects enabled true with visible
        // false, so the state says enabled while the item itself must end up disabled.
        bool visible = true;
    };
    // Looks titles up by key, so the cases do not depend on the wording of the strings.
    const auto text = [](const char *key) { return localized(key); };
    using C = ViewerCapabilities;
    using M = ViewerDisplayMode;
    const QList<Case> cases = {
        {"line numbers off", Command::toggleLineNumbers, caps({&C::canToggleLineNumbers}), true,
         text("menu.view.showLineNumbers")},
        {"line numbers on", Command::toggleLineNumbers,
         both(caps({&C::canToggleLineNumbers}), [](FakeSource &s) { s.showLineNumbers = true; }), true,
         text("menu.view.hideLineNumbers")},
        {"line numbers in a PDF", Command::toggleLineNumbers, nothing, false, text("menu.view.showLineNumbers")},
        {"rendered item in a rendered diff", Command::showRendered,
         both(caps({&C::canSelectPreviewMode}), inMode(M::renderedDiff)), true, untouched, true},
        {"source item in a rendered diff", Command::showSource,
         both(caps({&C::canSelectPreviewMode}), inMode(M::renderedDiff)), false, untouched, false},
        {"source item in a source diff", Command::showSource, both(caps({&C::canSelectSourceMode}), inMode(M::diff)),
         true, untouched, true},
        {"diff from rendered", Command::toggleDiff, caps({&C::canSelectRenderedDiffMode}), true,
         text("menu.view.showDiff")},
        {"diff back to source", Command::toggleDiff, both(caps({&C::canSelectSourceMode}), inMode(M::diff)), true,
         text("menu.view.hideDiff")},
        {"no diff outside a repository", Command::toggleDiff, caps({&C::canSelectPreviewMode}), false,
         text("menu.view.showDiff")},
        {"diff layout inline", Command::toggleDiffLayout, caps({&C::canToggleDiffLayout}), true, untouched, false},
        {"diff layout side by side", Command::toggleDiffLayout,
         [](FakeSource &s) { s.diffLayout = ViewerDiffBridge::Layout::sideBySide; }, false, untouched, true},
        {"chosen target", Command::compareWithParentBranch, nothing, true, untouched, true},
        {"another selectable target", Command::compareWithHead, nothing, true, untouched, false},
        {"default branch equal to the parent", Command::compareWithDefaultBranch, nothing, true, untouched, false,
         false},
        {"target in a window that compares nothing", Command::compareWithHead,
         [](FakeSource &s) { s.comparison.isEnabled = false; }, false, untouched, false},
        {"bookmark", Command::toggleBookmark, caps({&C::canBookmark}), true, text("menu.bookmarks.add")},
        {"bookmarked", Command::toggleBookmark,
         both(caps({&C::canBookmark}), [](FakeSource &s) { s.isBookmarked = true; }), true,
         text("menu.bookmarks.remove")},
        {"sidebar toggle in a slide window", Command::toggleSidebar, [](FakeSource &s) { s.canToggleSidebar = false; },
         false},
        {"sidebar focus while collapsed", Command::focusSidebar, [](FakeSource &s) { s.canFocusSidebar = false; },
         false},
        {"document focus always", Command::focusContentSurface, nothing, true},
        {"back at the start", Command::goBack, nothing, false},
        {"back", Command::goBack, [](FakeSource &s) { s.canGoBack = true; }, true},
        {"forward", Command::goForward, [](FakeSource &s) { s.canGoForward = true; }, true},
        {"find", Command::find, caps({&C::canFind}), true},
        {"find in an image", Command::find, caps({&C::canJumpToHeading}), false},
        {"find next through headings", Command::findNext, caps({&C::canJumpToHeading}), true},
        {"jump bar through change blocks", Command::documentJump, caps({&C::canJumpToChangeBlock}), true},
        {"jump bar with neither", Command::documentJump, caps({&C::canJump}), false},
        {"find previous with search", Command::findPrevious, caps({&C::canFind}), true},
        {"print", Command::printDocument, caps({&C::canPrint}), true},
        {"print a folder listing", Command::printDocument, nothing, false},
        {"zoom", Command::zoomIn, caps({&C::canZoom}), true},
        {"reset zoom not offered", Command::resetZoom, nothing, false},
    };
    for (const Case &c : cases) {
        // A fresh source for each case keeps flags set by one from leaking into the next.
        FakeSource source;
        c.arrange(source);
        QAction item(untouched);
        // Starts from the opposite of the expected state, so the check for a visible item passes
        // only if applying the state really changed it.
        item.setEnabled(!c.enabled);
        setCommand(item, c.command);
        const CommandState state = ViewerMenuValidator::validate(c.command, source);
        applyCommandState(item, state);
        // Checks the validator's answer by itself, before the item's own flag, which visibility
        // also affects.
        EXPECT_EQ(state.enabled, c.enabled) << c.name;
        // A hidden action is also disabled, so that its key does nothing.
        EXPECT_EQ(item.isEnabled(), c.enabled && c.visible) << c.name;
        EXPECT_EQ(item.text(), c.title) << c.name;
        if (c.checked) {
            EXPECT_TRUE(item.isCheckable()) << c.name;
            EXPECT_EQ(item.isChecked(), *c.checked) << c.name;
        }
        EXPECT_EQ(item.isVisible(), c.visible) << c.name;
    }
}

// Ctrl+U is the key of whichever mode item is not checked, so that it
// switches sides; on a file that has one side only it is nobody's.
TEST(ViewerMenuValidatorTest, TheKeyThatSwitchesSidesIsOnTheItemOfTheSideNotShown)
{
    using M = ViewerDisplayMode;
    const QKeySequence one(Qt::CTRL | Qt::Key_1);
    const QKeySequence two(Qt::CTRL | Qt::Key_2);
    const QKeySequence u(Qt::CTRL | Qt::Key_U);
    // The key lists are compared with their order, so {two, u} also demands that Ctrl+2 stays the
    // first shortcut and Ctrl+U the second.
    const struct {
        const char *name;
        M mode;
        bool canToggle;
        QList<QKeySequence> rendered;
        QList<QKeySequence> source;
    } cases[] = {
        {"rendered", M::rendered, true, {one}, {two, u}},
        {"rendered diff", M::renderedDiff, true, {one}, {two, u}},
        {"source", M::source, true, {one, u}, {two}},
        {"source diff", M::diff, true, {one, u}, {two}},
        {"source code, which has no rendered side", M::source, false, {one}, {two}},
    };
    for (const auto &c : cases) {
        FakeSource source;
        source.effectiveMode = c.mode;
        // Preview follows the toggle while source stays selectable. The last case thus has a
        // source side only, and Ctrl+U must be on neither item.
        source.capabilities.canToggleSourceMode = c.canToggle;
        source.capabilities.canSelectPreviewMode = c.canToggle;
        source.capabilities.canSelectSourceMode = true;
        // Each item as built, then as validated, and validated again.
        QAction rendered;
        QAction shownSource;
        // Both items start with the keys of their table rows. In source mode with a toggle,
        // validation must then leave Ctrl+1 and Ctrl+U here and Ctrl+2 alone on the other.
        rendered.setShortcuts(CommandTable::row(Command::showRendered).keys);
        shownSource.setShortcuts(CommandTable::row(Command::showSource).keys);
        // The second pass starts from the shortcuts the first one left, so a validation that added
        // Ctrl+U twice or lost a key would show here.
        for (int pass = 0; pass < 2; ++pass) {
            // The states are read by index below, so they must come back in the order in which the
            // commands were passed.
            const QList<CommandState> states =
                ViewerMenuValidator::validate({Command::showRendered, Command::showSource}, source);
            applyCommandState(rendered, states[0]);
            applyCommandState(shownSource, states[1]);
            EXPECT_EQ(rendered.shortcuts(), c.rendered) << c.name;
            EXPECT_EQ(shownSource.shortcuts(), c.source) << c.name;
        }
    }
    // The panel lists the key on both rows.
    EXPECT_EQ(CommandTable::keysText(Command::showSource), QStringLiteral("Ctrl+2 / Ctrl+U"));
}

TEST(ViewerMenuValidatorTest, AMenuIsValidatedEachTimeItOpensAgainstTheWindowThen)
{
    QMenu menu;
    QAction *lineNumbers = menu.addAction(untouched);
    setCommand(*lineNumbers, Command::toggleLineNumbers);
    // This action gets no command, which is what marks it as one that validation must pass over.
    QAction *other = menu.addAction(QStringLiteral("About"));
    other->setEnabled(true);
    FakeWindow first;
    first.source.capabilities.canToggleLineNumbers = true;
    first.source.showLineNumbers = true;
    FakeWindow second;
    const FakeWindow *window = &first;
    // The lambda holds `window` by reference, so pointing it at another window changes the answer
    // at the next opening without connecting again. The explicit return type turns the FakeWindow
    // pointer into the interface's.
    ViewerMenuValidator::validateOnShow(menu, [&window]() -> const CommandPerforming * { return window; });

    // Emitting the signal stands in for opening the menu, so nothing has to appear on screen.
    emit menu.aboutToShow();
    EXPECT_TRUE(lineNumbers->isEnabled());
    EXPECT_EQ(lineNumbers->text(), localized("menu.view.hideLineNumbers"));

    window = &second;
    emit menu.aboutToShow();
    // The second window never had the capability or the line numbers turned on, so both the
    // enabled flag and the title must change from the first opening.
    EXPECT_FALSE(lineNumbers->isEnabled());
    EXPECT_EQ(lineNumbers->text(), localized("menu.view.showLineNumbers"));

    // No viewer window in front: its items are disabled, the others stay.
    window = nullptr;
    first.source.capabilities.canToggleLineNumbers = true;
    emit menu.aboutToShow();
    EXPECT_FALSE(lineNumbers->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_EQ(other->text(), QStringLiteral("About"));
}

TEST(ViewerMenuValidatorTest, ACommandThatIsNoWindowsIsLeftAlone)
{
    QAction item(QStringLiteral("Quit"));
    item.setEnabled(false);
    setCommand(item, Command::quit);
    // A default CommandState is the answer for a command the validator does not decide, here
    // quitting and a rotation.
    EXPECT_EQ(ViewerMenuValidator::validate(Command::quit, FakeSource()), CommandState());
    EXPECT_EQ(ViewerMenuValidator::validate(Command::rotateClockwise, FakeSource()), CommandState())
        << "the document area's own key";
    // Attaching the command must not change the item by itself: it keeps the disabled flag and the
    // text it was given.
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.text(), QStringLiteral("Quit"));
}
