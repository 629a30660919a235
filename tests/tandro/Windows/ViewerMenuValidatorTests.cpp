// Which window items are enabled, and the titles, check marks and
// visibility they take from the window's state.
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Windows/ViewerMenuValidator.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

class FakeSource : public ViewerMenuValidationSource {
public:
    ViewerCapabilities caps;
    ViewerDisplayMode mode = ViewerDisplayMode::rendered;
    bool lineNumbers = false;
    bool bookmarked = false;
    ViewerDiffBridge::Layout layout = ViewerDiffBridge::Layout::inlineLayout;
    ComparisonMenuState comparison{
        GitComparisonTarget::parentBranch, {GitComparisonTarget::parentBranch, GitComparisonTarget::head}, true};
    bool back = false;
    bool forward = false;
    bool toggleSidebar = true;
    bool focusSidebar = true;

    ViewerCapabilities capabilities() const override { return caps; }
    bool isSourceMode() const override { return tandro::isSourceMode(mode); }
    bool showLineNumbers() const override { return lineNumbers; }
    ViewerDisplayMode effectiveDisplayMode() const override { return mode; }
    bool isBookmarked() const override { return bookmarked; }
    ViewerDiffBridge::Layout diffLayout() const override { return layout; }
    ComparisonMenuState comparisonMenuState() const override { return comparison; }
    bool canGoBack() const override { return back; }
    bool canGoForward() const override { return forward; }
    bool canToggleSidebar() const override { return toggleSidebar; }
    bool canFocusSidebar() const override { return focusSidebar; }
};

using Arrange = std::function<void(FakeSource &)>;

Arrange caps(std::initializer_list<bool ViewerCapabilities::*> flags)
{
    QList<bool ViewerCapabilities::*> list(flags);
    return [list](FakeSource &source) {
        for (bool ViewerCapabilities::*flag : list)
            source.caps.*flag = true;
    };
}

Arrange both(Arrange first, Arrange second)
{
    return [first, second](FakeSource &source) {
        first(source);
        second(source);
    };
}

Arrange inMode(ViewerDisplayMode mode)
{
    return [mode](FakeSource &source) { source.mode = mode; };
}

const Arrange nothing = [](FakeSource &) {};

const QString untouched = QStringLiteral("(untouched)");

} // namespace

TEST(ViewerMenuValidatorTest, ItemsFollowTheWindowsState)
{
    struct Case {
        const char *name;
        ViewerCommand command;
        std::optional<int> tag;
        Arrange arrange;
        bool enabled;
        QString title = untouched; // the title the item takes
        std::optional<bool> checked = std::nullopt;
        bool visible = true;
    };
    const auto text = [](const char *key) { return localized(key); };
    using C = ViewerCapabilities;
    using M = ViewerDisplayMode;
    const int parentTag = ComparisonTargetPresentation::menuItemTag(GitComparisonTarget::parentBranch);
    const int defaultTag = ComparisonTargetPresentation::menuItemTag(GitComparisonTarget::defaultBranch);
    const int headTag = ComparisonTargetPresentation::menuItemTag(GitComparisonTarget::head);
    const QList<Case> cases = {
        {"source toggle not offered",
         ViewerCommand::toggleSourceView,
         {},
         nothing,
         false,
         text("menu.view.toggleSource")},
        {"source toggle from rendered",
         ViewerCommand::toggleSourceView,
         {},
         caps({&C::canToggleSourceMode}),
         true,
         text("menu.view.toggleSource")},
        {"source toggle from a source diff",
         ViewerCommand::toggleSourceView,
         {},
         both(caps({&C::canToggleSourceMode}), inMode(M::diff)),
         true,
         text("menu.view.showRendered")},
        {"line numbers off",
         ViewerCommand::toggleLineNumbers,
         {},
         caps({&C::canToggleLineNumbers}),
         true,
         text("menu.view.showLineNumbers")},
        {"line numbers on",
         ViewerCommand::toggleLineNumbers,
         {},
         both(caps({&C::canToggleLineNumbers}), [](FakeSource &s) { s.lineNumbers = true; }),
         true,
         text("menu.view.hideLineNumbers")},
        {"line numbers in a PDF",
         ViewerCommand::toggleLineNumbers,
         {},
         nothing,
         false,
         text("menu.view.showLineNumbers")},
        {"rendered item in a rendered diff", ViewerCommand::selectDisplayMode, 1,
         both(caps({&C::canSelectPreviewMode}), inMode(M::renderedDiff)), true, untouched, true},
        {"source item in a rendered diff", ViewerCommand::selectDisplayMode, 2,
         both(caps({&C::canSelectPreviewMode}), inMode(M::renderedDiff)), false, untouched, false},
        {"source item in a source diff", ViewerCommand::selectDisplayMode, 2,
         both(caps({&C::canSelectSourceMode}), inMode(M::diff)), true, untouched, true},
        {"mode item 3 names no mode", ViewerCommand::selectDisplayMode, 3, caps({&C::canSelectSourceMode}), false},
        {"mode item without a tag", ViewerCommand::selectDisplayMode, {}, caps({&C::canSelectSourceMode}), false},
        {"diff from rendered",
         ViewerCommand::toggleDiff,
         {},
         caps({&C::canSelectRenderedDiffMode}),
         true,
         text("menu.view.showDiff")},
        {"diff back to source",
         ViewerCommand::toggleDiff,
         {},
         both(caps({&C::canSelectSourceMode}), inMode(M::diff)),
         true,
         text("menu.view.hideDiff")},
        {"no diff outside a repository",
         ViewerCommand::toggleDiff,
         {},
         caps({&C::canSelectPreviewMode}),
         false,
         text("menu.view.showDiff")},
        {"diff layout inline",
         ViewerCommand::toggleDiffLayout,
         {},
         caps({&C::canToggleDiffLayout}),
         true,
         untouched,
         false},
        {"diff layout side by side",
         ViewerCommand::toggleDiffLayout,
         {},
         [](FakeSource &s) { s.layout = ViewerDiffBridge::Layout::sideBySide; },
         false,
         untouched,
         true},
        {"chosen target", ViewerCommand::selectComparisonTarget, parentTag, nothing, true, untouched, true},
        {"another selectable target", ViewerCommand::selectComparisonTarget, headTag, nothing, true, untouched, false},
        {"default branch equal to the parent", ViewerCommand::selectComparisonTarget, defaultTag, nothing, true,
         untouched, false, false},
        {"target in a window that compares nothing", ViewerCommand::selectComparisonTarget, headTag,
         [](FakeSource &s) { s.comparison.isEnabled = false; }, false, untouched, false},
        {"unknown target", ViewerCommand::selectComparisonTarget, 7, nothing, false, untouched, false, false},
        {"bookmark", ViewerCommand::toggleBookmark, {}, caps({&C::canBookmark}), true, text("menu.bookmarks.add")},
        {"bookmarked",
         ViewerCommand::toggleBookmark,
         {},
         both(caps({&C::canBookmark}), [](FakeSource &s) { s.bookmarked = true; }),
         true,
         text("menu.bookmarks.remove")},
        {"sidebar toggle in a slide window",
         ViewerCommand::toggleSidebar,
         {},
         [](FakeSource &s) { s.toggleSidebar = false; },
         false},
        {"sidebar focus while collapsed",
         ViewerCommand::focusSidebar,
         {},
         [](FakeSource &s) { s.focusSidebar = false; },
         false},
        {"document focus always", ViewerCommand::focusContentSurface, {}, nothing, true},
        {"back at the start", ViewerCommand::goBack, {}, nothing, false},
        {"back", ViewerCommand::goBack, {}, [](FakeSource &s) { s.back = true; }, true},
        {"forward", ViewerCommand::goForward, {}, [](FakeSource &s) { s.forward = true; }, true},
        {"find", ViewerCommand::find, {}, caps({&C::canFind}), true},
        {"find in an image", ViewerCommand::find, {}, caps({&C::canJumpToHeading}), false},
        {"find next through headings", ViewerCommand::findNext, {}, caps({&C::canJumpToHeading}), true},
        {"jump bar through change blocks", ViewerCommand::documentJump, {}, caps({&C::canJumpToChangeBlock}), true},
        {"jump bar with neither", ViewerCommand::documentJump, {}, caps({&C::canJump}), false},
        {"find previous with search", ViewerCommand::findPrevious, {}, caps({&C::canFind}), true},
        {"print", ViewerCommand::printDocument, {}, caps({&C::canPrint}), true},
        {"print a folder listing", ViewerCommand::printDocument, {}, nothing, false},
        {"zoom", ViewerCommand::zoomIn, {}, caps({&C::canZoom}), true},
        {"reset zoom not offered", ViewerCommand::resetZoom, {}, nothing, false},
    };
    for (const Case &c : cases) {
        FakeSource source;
        c.arrange(source);
        QAction item(untouched);
        item.setEnabled(!c.enabled);
        ViewerMenuValidator::assign(item, c.command, c.tag);
        EXPECT_EQ(ViewerMenuValidator::validate(item, source), c.enabled) << c.name;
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

TEST(ViewerMenuValidatorTest, AMenuIsValidatedEachTimeItOpensAgainstTheWindowThen)
{
    QMenu menu;
    QAction *lineNumbers = menu.addAction(untouched);
    ViewerMenuValidator::assign(*lineNumbers, ViewerCommand::toggleLineNumbers);
    QAction *other = menu.addAction(QStringLiteral("About"));
    other->setEnabled(true);
    FakeSource first;
    first.caps.canToggleLineNumbers = true;
    first.lineNumbers = true;
    FakeSource second;
    const FakeSource *window = &first;
    ViewerMenuValidator::validateOnShow(menu, [&window]() -> const ViewerMenuValidationSource * { return window; });

    emit menu.aboutToShow();
    EXPECT_TRUE(lineNumbers->isEnabled());
    EXPECT_EQ(lineNumbers->text(), localized("menu.view.hideLineNumbers"));

    window = &second;
    emit menu.aboutToShow();
    EXPECT_FALSE(lineNumbers->isEnabled());
    EXPECT_EQ(lineNumbers->text(), localized("menu.view.showLineNumbers"));

    // No viewer window in front: its items are disabled, the others stay.
    window = nullptr;
    first.caps.canToggleLineNumbers = true;
    emit menu.aboutToShow();
    EXPECT_FALSE(lineNumbers->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_EQ(other->text(), QStringLiteral("About"));
}

TEST(ViewerMenuValidatorTest, AnItemThatSendsNoWindowCommandIsLeftAlone)
{
    QAction item(QStringLiteral("Quit"));
    item.setEnabled(false);
    EXPECT_TRUE(ViewerMenuValidator::validate(item, FakeSource()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.text(), QStringLiteral("Quit"));
}
