// The toolbar's items, their states from the host, and where clicks go.
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/ViewerViews/HistoryButtonView.h"
#include "tandro/Windows/ViewerToolbar.h"
#include "tandro/Windows/ViewerWindowCommands.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

using namespace tandro;

namespace {

// Puts a ViewerToolbarController between a fake host and a fake sidebar and checks both directions
// between them. Tests write the host's public fields, have the toolbar refresh, and read the
// buttons back; the fake answers through the real ViewerMenuValidator, so the enabling rules are
// exercised rather than scripted. Clicks come back as calls to perform or navigateHistory, which
// log short strings in one list. The fixture's make has to run before a button or segment is
// looked up, because both lookups go through the pointer it sets. The last test checks icon
// sharing and needs no toolbar.
class FakeHost : public ViewerToolbarHost {
public:
    ViewerCapabilities caps;
    ViewerDisplayMode mode = ViewerDisplayMode::rendered;
    bool lineNumbers = false;
    bool bookmarked = false;
    ViewerDiffBridge::Layout layout = ViewerDiffBridge::Layout::inlineLayout;
    // In order: the chosen target, the targets on offer, and whether there is anything to compare
    // at all. The diff menu test replaces this value and opens the menu again to see it followed.
    ComparisonMenuState comparison{
        GitComparisonTarget::parentBranch,
        {GitComparisonTarget::parentBranch, GitComparisonTarget::defaultBranch, GitComparisonTarget::head},
        true};
    NavigationHistory history;
    // Requests in order of arrival, from perform and navigateHistory alike. Tests compare the
    // whole list, so an extra request fails them as well as a missing one.
    QStringList calls;

    // The window's rules over the fields above.
    QList<CommandState> commandStates(const QList<Command> &commands) const override
    {
        ViewerMenuValidationSource source;
        source.capabilities = caps;
        source.effectiveMode = mode;
        source.showLineNumbers = lineNumbers;
        source.isBookmarked = bookmarked;
        source.diffLayout = layout;
        source.comparison = comparison;
        // The index is the place in the history, and the first entry sits at 0 with nothing behind
        // it. With two files pushed the index is 1 and back is offered; one step back makes it 0
        // and withdraws it.
        source.canGoBack = history.currentIndex() > 0;
        source.canToggleSidebar = true;
        source.canFocusSidebar = true;
        return ViewerMenuValidator::validate(commands, source);
    }
    bool perform(Command command) override
    {
        // Comparison commands are recognised by mapping each target to its command and comparing,
        // so no second table is needed here. The log holds the target's menu tag: choosing head
        // gives "target 3".
        for (GitComparisonTarget t : allGitComparisonTargets) {
            if (ViewerWindowCommands::comparisonCommand(t) == command)
                calls.append("target " + QString::number(ComparisonTargetPresentation::menuItemTag(t)));
        }
        // Built once, on the first call. A command that is neither here nor a comparison target
        // leaves no trace in the log, so a test that expects an entry for another command must add
        // it here.
        static const std::map<Command, QString> names{
            {Command::showRendered, "mode rendered"},
            {Command::showSource, "mode source"},
            {Command::toggleDiff, "diff"},
            {Command::toggleDiffLayout, "diffLayout"},
            {Command::toggleLineNumbers, "lineNumbers"},
            {Command::toggleBookmark, "bookmark"},
        };
        if (const auto it = names.find(command); it != names.end())
            calls.append(it->second);
        // The bookmark is the one state the fake changes on a command. Mode, layout and line
        // numbers stay as the test set them, which lets the mode segment test show that a click
        // alone does not move the checked segment.
        if (command == Command::toggleBookmark)
            bookmarked = !bookmarked;
        return true;
    }
    const NavigationHistory &navigationHistory() const override { return history; }
    void navigateHistory(int steps) override { calls.append("history " + QString::number(steps)); }
};

// The split beside the toolbar, as its sidebar item reads it.
struct FakeSidebar final : SidebarCollapsible {
    bool shown = false;
    void setSidebarCollapsed(bool collapsed) override { shown = !collapsed; }
    bool isSidebarCollapsed() const override { return !shown; }
    // The fake has no state that waits for a first show, so the resolved answer and the present
    // one are the same.
    bool resolvedSidebarCollapsed() const override { return !shown; }
};

HistoryEntry fileEntry(const QString &file)
{
    return HistoryEntry{QStringLiteral("/docs"), file, HistoryPresentation::file(file)};
}

class ViewerToolbarTest : public ::testing::Test {
protected:
    // The least a document needs for the mode segments and the bookmark to be usable. Diff, diff
    // layout and line numbers stay off until a test switches their capability on.
    ViewerToolbarTest()
    {
        host.caps.canSelectPreviewMode = true;
        host.caps.canSelectSourceMode = true;
        host.caps.canBookmark = true;
    }
    // Points the fixture at a new toolbar, so after a second call in one test, button and segment
    // read the later one. A null host is allowed and stands for a toolbar with no window to ask.
    ViewerToolbarController &make(ViewerToolbarHost *withHost, bool sidebar = true)
    {
        toolbar = new ViewerToolbarController(&window, withHost, sidebar);
        toolbar->setSidebar(&split);
        // The fixture plays the window's part: the toolbar merely asks for the toggle, and this
        // handler carries it out on the fake split. Without it a click on the sidebar item would
        // change nothing.
        QObject::connect(toolbar, &ViewerToolbarController::sidebarToggleRequested,
                         [this] { split.shown = !split.shown; });
        toolbar->toolbar()->setParent(&window);
        return *toolbar;
    }
    // Null when the toolbar has no such item or its control is not a tool button. The mode toggle
    // is a container, so its two buttons are reached through segment instead.
    QToolButton *button(const QString &identifier) const
    {
        return qobject_cast<QToolButton *>(toolbar->control(identifier));
    }
    QToolButton *segment(const char *name) const
    {
        return toolbar->control(ViewerToolbarController::modeToggleItem)->findChild<QToolButton *>(name);
    }

    QWidget window;
    FakeHost host;
    FakeSidebar split;
    ViewerToolbarController *toolbar = nullptr;
};

} // namespace

TEST_F(ViewerToolbarTest, ItemsComeInTheirOrderWithNamesOnTheControls)
{
    make(&host);
    using T = ViewerToolbarController;
    // Empty strings stand for separators: eleven entries, of which three are separators, leave
    // eight real items. Code that walks this list has to skip the empty ones before asking for a
    // control.
    EXPECT_EQ(toolbar->itemIdentifiers(),
              (QStringList{T::sidebarItem, "", T::backItem, T::forwardItem, "", T::lineNumbersItem, T::modeToggleItem,
                           T::diffItem, T::diffLayoutItem, "", T::bookmarkItem}));
    EXPECT_EQ(button(T::backItem)->accessibleName(), "Back");
    EXPECT_EQ(button(T::forwardItem)->accessibleName(), "Forward");
    EXPECT_EQ(segment("modePreview")->accessibleName(), "Preview");
    EXPECT_EQ(segment("modeSource")->accessibleName(), "Source");
    EXPECT_EQ(button(T::diffLayoutItem)->accessibleName(), localized("menu.view.diffSideBySide"));
    EXPECT_EQ(button(T::bookmarkItem)->accessibleName(), "Add Bookmark");
    EXPECT_FALSE(button(T::sidebarItem)->accessibleName().isEmpty());

    // Without a sidebar there is no toggle and no separator after it.
    ViewerToolbarController &bare = make(&host, false);
    EXPECT_EQ(bare.itemIdentifiers().first(), T::backItem);
    EXPECT_EQ(bare.control(T::sidebarItem), nullptr);
}

TEST_F(ViewerToolbarTest, HistoryButtonsFollowTheHistoryIndex)
{
    make(&host);
    using T = ViewerToolbarController;
    struct Case {
        QStringList files;
        int stepBack;
        bool back;
        bool forward;
    };
    // Files are pushed oldest first, then the history moves back by stepBack. In the last row
    // three files put the index at 2 and one step back makes it 1, with a.md behind and c.md
    // ahead, so both buttons are enabled.
    const std::vector<Case> cases = {
        {{}, 0, false, false},
        {{"/docs/a.md"}, 0, false, false},
        {{"/docs/a.md", "/docs/b.md"}, 0, true, false},
        {{"/docs/a.md", "/docs/b.md"}, 1, false, true},
        {{"/docs/a.md", "/docs/b.md", "/docs/c.md"}, 1, true, true},
    };
    for (const Case &c : cases) {
        // Starts each row with an empty history; otherwise the files of the rows before would
        // still lie behind the new ones and back would stay enabled.
        host.history = NavigationHistory();
        for (const QString &file : c.files)
            host.history.push(fileEntry(file));
        if (c.stepBack)
            host.history.move(-c.stepBack);
        toolbar->refreshToolbarState();
        EXPECT_EQ(button(T::backItem)->isEnabled(), c.back) << c.files.size() << " back " << c.stepBack;
        EXPECT_EQ(button(T::forwardItem)->isEnabled(), c.forward) << c.files.size() << " back " << c.stepBack;
    }
    // The last row left the history at b.md, the middle of three, so the back button lists one
    // entry, a.md. The click then asks for a single step, logged as -1.
    EXPECT_EQ(static_cast<HistoryButtonView *>(button(T::backItem))->entries().size(), 1);
    button(T::backItem)->click();
    EXPECT_EQ(host.calls, QStringList{"history -1"});
}

TEST_F(ViewerToolbarTest, TheModeSegmentsShowTheSideOfTheModeAndItsDiff)
{
    make(&host);
    using M = ViewerDisplayMode;
    // A diff belongs to the side it compares: the rendered diff keeps Preview checked and the
    // plain diff keeps Source checked. Exactly one segment is checked in each of the four modes.
    for (auto [mode, preview] : std::vector<std::pair<M, bool>>{
             {M::rendered, true}, {M::renderedDiff, true}, {M::source, false}, {M::diff, false}}) {
        host.mode = mode;
        toolbar->refreshToolbarState();
        EXPECT_EQ(segment("modePreview")->isChecked(), preview) << rawValue(mode).toStdString();
        EXPECT_EQ(segment("modeSource")->isChecked(), !preview) << rawValue(mode).toStdString();
    }
    // Code has no preview.
    host.caps.canSelectPreviewMode = false;
    toolbar->refreshToolbarState();
    EXPECT_FALSE(segment("modePreview")->isEnabled());
    EXPECT_TRUE(segment("modeSource")->isEnabled());

    host.mode = M::rendered;
    host.caps.canSelectPreviewMode = true;
    toolbar->refreshToolbarState();
    segment("modeSource")->click();
    EXPECT_EQ(host.calls, QStringList{"mode source"});
    // The host did not change its mode: the control shows what the host says.
    EXPECT_TRUE(segment("modePreview")->isChecked());
}

TEST_F(ViewerToolbarTest, TogglesShowTheirStateAndTitlesFromTheHost)
{
    make(&host);
    using T = ViewerToolbarController;
    QToolButton *diff = button(T::diffItem);

    host.mode = ViewerDisplayMode::source;
    toolbar->refreshToolbarState();
    EXPECT_FALSE(diff->isEnabled()) << "no diff counterpart may show";

    host.caps.canSelectDiffMode = true;
    host.mode = ViewerDisplayMode::diff;
    host.caps.canToggleDiffLayout = true;
    // Layout and line numbers are both switched on here and stay on for the rest of the test, so
    // the unchecked buttons further down must come from the missing capability and not from the
    // setting.
    host.layout = ViewerDiffBridge::Layout::sideBySide;
    host.caps.canToggleLineNumbers = true;
    host.lineNumbers = true;
    toolbar->refreshToolbarState();
    EXPECT_TRUE(diff->isEnabled());
    EXPECT_TRUE(diff->isChecked());
    EXPECT_EQ(diff->accessibleName(), "Hide Changes");
    EXPECT_TRUE(diff->toolTip().startsWith("Hide Changes"));
    EXPECT_TRUE(button(T::diffLayoutItem)->isEnabled());
    EXPECT_TRUE(button(T::diffLayoutItem)->isChecked());
    EXPECT_TRUE(button(T::lineNumbersItem)->isChecked());
    EXPECT_EQ(button(T::lineNumbersItem)->accessibleName(), "Hide Line Numbers");

    // A toggle that cannot be toggled never shows as on, though its setting
    // is (side by side stays chosen while a CSV, PDF or image tab shows).
    struct Toggle {
        QString item;
        // A pointer to member lets one loop body switch off either capability, and the flag is put
        // back before the next row so that the rows do not affect each other.
        bool ViewerCapabilities::*can;
    };
    for (const Toggle &t : {Toggle{T::lineNumbersItem, &ViewerCapabilities::canToggleLineNumbers},
                            Toggle{T::diffLayoutItem, &ViewerCapabilities::canToggleDiffLayout}}) {
        host.caps.*t.can = false;
        toolbar->refreshToolbarState();
        EXPECT_FALSE(button(t.item)->isEnabled()) << t.item.toStdString();
        EXPECT_FALSE(button(t.item)->isChecked()) << t.item.toStdString();
        host.caps.*t.can = true;
    }
    host.caps.canToggleLineNumbers = false;
    toolbar->refreshToolbarState();

    // The bookmark switches its glyph and title with the state.
    QToolButton *bookmark = button(T::bookmarkItem);
    // Taken before the click, because QIcon's cache key tells whether two icons share the same
    // content. The comparison after the refresh shows that the glyph was really replaced.
    const QString unmarkedIcon = QString::number(bookmark->icon().cacheKey());
    bookmark->click();
    EXPECT_EQ(host.calls.last(), "bookmark");
    toolbar->refreshToolbarState();
    EXPECT_TRUE(bookmark->isChecked());
    EXPECT_EQ(bookmark->accessibleName(), "Remove Bookmark");
    EXPECT_EQ(bookmark->toolTip(), "Remove Bookmark (Ctrl+D)");
    EXPECT_NE(QString::number(bookmark->icon().cacheKey()), unmarkedIcon);

    diff->click();
    button(T::diffLayoutItem)->click();
    // The first logged call is the bookmark click above, so the comparison starts at index 1.
    EXPECT_EQ(host.calls.mid(1), (QStringList{"diff", "diffLayout"}));
}

TEST_F(ViewerToolbarTest, TheDiffMenuChoosesTheComparisonTarget)
{
    make(&host);
    host.comparison.selectedTarget = GitComparisonTarget::defaultBranch;
    QMenu *menu = button(ViewerToolbarController::diffItem)->menu();
    ASSERT_TRUE(menu);
    // Finds an item by its title. If there is none, the failure is recorded and a spare action
    // owned by the menu is returned, so the calls chained onto the result still have an object to
    // work on.
    const auto item = [menu](GitComparisonTarget target) -> QAction * {
        for (QAction *action : menu->actions()) {
            if (action->text() == ComparisonTargetPresentation::title(target))
                return action;
        }
        ADD_FAILURE() << "no item for target " << static_cast<int>(target);
        return new QAction(menu);
    };
    // The menu brings its items up to date when it is about to open. Emitting the signal does that
    // without a popup on screen, and it is needed because the target was changed after the toolbar
    // was made.
    emit menu->aboutToShow();
    QStringList checked;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    EXPECT_EQ(checked, QStringList{ComparisonTargetPresentation::title(GitComparisonTarget::defaultBranch)});
    item(GitComparisonTarget::head)->trigger();
    EXPECT_EQ(host.calls, QStringList{"target 3"});

    // The menu follows the window each time it opens: a repository whose
    // parent is its default branch offers no separate default branch, and a
    // window that compares nothing offers nothing to choose.
    host.comparison = {GitComparisonTarget::head, {GitComparisonTarget::parentBranch, GitComparisonTarget::head}, true};
    emit menu->aboutToShow();
    // A target that is not on offer is hidden, whereas a window with nothing to compare keeps its
    // items and disables them, as the last loop checks.
    EXPECT_FALSE(item(GitComparisonTarget::defaultBranch)->isVisible());
    EXPECT_TRUE(item(GitComparisonTarget::parentBranch)->isVisible());
    EXPECT_TRUE(item(GitComparisonTarget::head)->isChecked());
    EXPECT_FALSE(item(GitComparisonTarget::parentBranch)->isChecked());
    EXPECT_TRUE(item(GitComparisonTarget::head)->isEnabled());
    host.comparison.isEnabled = false;
    emit menu->aboutToShow();
    for (GitComparisonTarget target : allGitComparisonTargets)
        EXPECT_FALSE(item(target)->isEnabled()) << static_cast<int>(target);
}

TEST_F(ViewerToolbarTest, WithoutAHostEveryItemButTheSidebarStaysDisabled)
{
    make(nullptr);
    for (const QString &identifier : toolbar->itemIdentifiers()) {
        if (identifier.isEmpty())
            continue;
        QWidget *control = toolbar->control(identifier);
        EXPECT_EQ(control->isEnabled(), identifier == ViewerToolbarController::sidebarItem) << identifier.toStdString();
    }
    // Clicking the sidebar toggle still works and shows the new state.
    button(ViewerToolbarController::sidebarItem)->setEnabled(true);
    button(ViewerToolbarController::sidebarItem)->click();
    EXPECT_TRUE(split.shown);
    // No refresh is called after the click, so the toolbar itself has to read the split again once
    // the toggle was carried out.
    EXPECT_TRUE(button(ViewerToolbarController::sidebarItem)->isChecked());
}

// A control's tool tip names the key of the command behind it, as the
// command table has it, and follows the title the window's state gives.
TEST_F(ViewerToolbarTest, ToolTipsShowTheKeysOfTheirCommands)
{
    make(&host);
    using T = ViewerToolbarController;
    host.caps.canToggleLineNumbers = true;
    toolbar->refreshToolbarState();
    struct Case {
        QWidget *control;
        QString toolTip;
    };
    // A tool tip is the title followed by the command's first key in parentheses. The diff button
    // puts the comparison target in front of the key, so its text changes with the chosen target
    // as well as with the mode.
    const Case cases[] = {
        {button(T::sidebarItem), localized("toolbar.sidebar") + " (F9)"},
        {button(T::backItem), "Back (Ctrl+[)"},
        {button(T::forwardItem), "Forward (Ctrl+])"},
        {button(T::lineNumbersItem), "Show Line Numbers (Ctrl+L)"},
        {segment("modePreview"), "Preview (Ctrl+1)"},
        {segment("modeSource"), "Source (Ctrl+2)"},
        {button(T::diffItem),
         "Show Changes (" + ComparisonTargetPresentation::title(GitComparisonTarget::parentBranch) + ", Ctrl+3)"},
        {button(T::diffLayoutItem), localized("menu.view.diffSideBySide") + " (Ctrl+\\)"},
        {button(T::bookmarkItem), "Add Bookmark (Ctrl+D)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.control->toolTip(), c.toolTip) << c.toolTip.toStdString();

    // The keys are the commands' rows: the same texts the shortcuts panel shows first.
    for (const auto &[identifier, command] :
         std::vector<std::pair<QString, Command>>{{T::lineNumbersItem, Command::toggleLineNumbers},
                                                  {T::bookmarkItem, Command::toggleBookmark},
                                                  {T::backItem, Command::goBack}}) {
        // The table joins a command's keys with " / ", so the part before the first separator is
        // the key a tool tip shows.
        const QString first = CommandTable::keysText(command).split(" / ").constFirst();
        EXPECT_TRUE(button(identifier)->toolTip().endsWith("(" + first + ")")) << identifier.toStdString();
    }

    host.lineNumbers = true;
    host.comparison.selectedTarget = GitComparisonTarget::head;
    toolbar->refreshToolbarState();
    EXPECT_EQ(button(T::lineNumbersItem)->toolTip(), "Hide Line Numbers (Ctrl+L)");
    EXPECT_EQ(button(T::diffItem)->toolTip(),
              "Show Changes (" + ComparisonTargetPresentation::title(GitComparisonTarget::head) + ", Ctrl+3)");
}

TEST(ToolbarSymbolsTest, OneImagePerSymbolAndColour)
{
    QWidget a;
    QWidget b;
    // Two widgets with the same colours get the same icon, which shows that icons are shared by
    // symbol and colour and not kept per widget. Changing the button text colour of one widget
    // gives it an icon of its own.
    EXPECT_EQ(ToolbarSymbols::icon("bookmark", a).cacheKey(), ToolbarSymbols::icon("bookmark", b).cacheKey());
    EXPECT_NE(ToolbarSymbols::icon("bookmark", a).cacheKey(), ToolbarSymbols::icon("bookmark.fill", a).cacheKey());
    QPalette dark = b.palette();
    dark.setColor(QPalette::ButtonText, Qt::white);
    b.setPalette(dark);
    EXPECT_NE(ToolbarSymbols::icon("bookmark", a).cacheKey(), ToolbarSymbols::icon("bookmark", b).cacheKey());
}
