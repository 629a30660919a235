// A blank tab's sidebar against a hand-made context: the page beside it,
// picks that replace the tab or leave it with nothing selected, folders,
// the comparison target and how the sidebar starts.
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerToolbar.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Reads the disk at the moment of the call, so a held listing is answered with the tree as it is
// then. A folder that cannot be read becomes a failed listing, not an empty one.
DirectoryListing listingOf(const QString &folder)
{
    auto rows = DirectoryLister::childEntries(folder, SortOrder::foldersFirst, false);
    return rows ? DirectoryListing{*rows, false} : DirectoryListing::failed();
}

// What a replacement hands back; the tab only needs it to exist.
class ReplacingWindow final : public ManagedViewerWindow {
public:
    Role windowRole() const override { return Role::viewer; }
    ViewerDocumentWindow *documentWindow() const override { return nullptr; }
    std::optional<QString> currentFilePath() const override { return std::nullopt; }
    void switchFile(const QString &) override {}
};

// One blank tab whose sidebar lists by hand; `folder` makes it a folder tab.
// It is the tab's host, as the manager is.
struct Tab final : ViewerWindowHost {
    // An empty `seedCollapsed` means the seed has no say and the last toggle decides; `false` is a
    // seed that asks for an open sidebar. With `withSidebar` false the controller gets neither a
    // context nor a host, so none of the callbacks below can reach this tab.
    Tab(const SampleTree &tree, const QString &directory, std::optional<QString> folder = std::nullopt,
        std::optional<bool> seedCollapsed = false, bool withSidebar = true, bool lastToggled = false)
        : defaults(UserDefaults::makeInMemory()), displayDefaults(*defaults)
    {
        lastToggle = lastToggled;
        std::optional<BlankTabSidebarContext> context;
        if (withSidebar) {
            context.emplace();
            // The navigator works entirely on the fakes: its directory listings stay open until
            // finishListings() answers them, and its status reads are recorded in `git`.
            context->navigator = std::make_unique<SidebarNavigator>(
                directory, std::vector<FileListEntry>{}, std::nullopt, tree.path(""), displayDefaults,
                SidebarDisplayOverrides{},
                SidebarNavigator::Dependencies{lister.function(), children.function(), git, watchers.factory()});
            context->seed.sidebarCollapsed = seedCollapsed;
        }
        // Built in the constructor's body because it takes `this` as its host: by now every other
        // member is initialized and `lastToggle` holds the case's value, so the host can answer
        // even while the controller is being constructed.
        tab = std::make_unique<BlankTabWindowController>(withSidebar ? this : nullptr, std::move(context),
                                                         std::move(folder));
    }
    void openElsewhere(const QString &path, OpenDisposition disposition, NewTabPlacement, ViewerDocumentWindow *window,
                       const QString &) override
    {
        // Checked inside the callback, so each test that opens or replaces something also proves
        // that the request names the tab's own window.
        EXPECT_EQ(window, tab->documentWindow());
        openedElsewhere.append({path, disposition});
    }
    void replaceWithDocument(const QString &path, ViewerDocumentWindow *window,
                             std::function<void(ManagedViewerWindow *)> done) override
    {
        EXPECT_EQ(window, tab->documentWindow());
        replaced.append(path);
        // Answers before returning, with null standing for a replacement that failed. The path is
        // recorded first, so `replaced` shows the attempt in both cases.
        done(replacementComesBack ? &replacement : nullptr);
    }
    DocumentDisplaySettings displaySettings() const override { return {}; }
    bool lastToggledCollapsed() const override { return lastToggle; }
    void sidebarToggled(bool collapsed) override { toggles.append(collapsed); }
    // Answers the listings asked for so far and skips those already finished, so it can be called
    // again after a step that starts new ones. Until then a new listing stays pending.
    void finishListings()
    {
        for (const auto &call : lister.calls) {
            if (!call->result.future().isFinished())
                call->result.finish(listingOf(call->folder));
        }
    }
    // Only for a tab built with a sidebar; without one sidebar() is null and this would
    // dereference it.
    FileListModel &model() { return tab->sidebar()->fileListModel(); }

    // Must stay ahead of `displayDefaults`, which is constructed from it: members are initialized
    // in the order they are declared.
    std::unique_ptr<UserDefaults> defaults;
    SidebarDisplayDefaults displayDefaults;
    ManualDirectoryLister lister;
    ManualChildrenLister children;
    // Shared because the navigator takes the pointer too; the test keeps its own to count the
    // status reads.
    std::shared_ptr<FakeGitReading> git = std::make_shared<FakeGitReading>();
    FakeWatchers watchers;
    bool lastToggle = false;
    bool replacementComesBack = true;
    ReplacingWindow replacement;
    QStringList replaced;
    QList<bool> toggles;
    QList<QPair<QString, OpenDisposition>> openedElsewhere;
    // Declared last so that it is destroyed first, while the host's members, the fakes and the
    // defaults it may still use are alive.
    std::unique_ptr<BlankTabWindowController> tab;
};

// Both sides of a comparison go through pathKey. An empty path becomes a text no folder has, so a
// missing folder fails with a readable message instead of dereferencing an empty optional.
QString folderOf(const std::optional<QString> &path)
{
    return path ? pathKey(*path) : QStringLiteral("(none)");
}

} // namespace

TEST(BlankTabSidebar, TheSidebarListsItsFolderBesideThePlaceholderOrTheFolderListing)
{
    SampleTree tree;
    // An empty tab beside a window with a sidebar on p.
    Tab empty(tree, tree.path("p"));
    // The rows checked below exist only after this; before it the listing of p is still
    // unanswered.
    empty.finishListings();
    ASSERT_TRUE(empty.tab->splitView());
    EXPECT_TRUE(names(empty.model().entries()).contains("x.md"));
    EXPECT_FALSE(empty.tab->presentedFolder());
    EXPECT_FALSE(empty.tab->folderListing());
    EXPECT_EQ(empty.tab->documentWindow()->windowTitle(), "New Tab");
    EXPECT_EQ(empty.tab->documentWindow()->windowFilePath(), "");
    // An empty tab has no file to anchor to, so the anchor is a fixed dot name inside the
    // sidebar's folder, not the folder itself.
    EXPECT_EQ(empty.tab->quickOpenAnchor(), tree.path("p/.tandro-blank-tab"));
    EXPECT_EQ(empty.tab->inheritableSidebar(), empty.tab->sidebar());
    EXPECT_EQ(empty.tab->sidebarSource(), empty.tab.get());
    EXPECT_FALSE(empty.tab->viewerSidebar()->currentFileURL());
    // With no folder listed the tab counts as presenting a file, although it has no current one;
    // only a listed folder changes the target, as the folder tab below shows.
    EXPECT_EQ(empty.tab->viewerSidebar()->presentedTarget(), PreviewTarget::file());
    EXPECT_TRUE(empty.tab->toolbarController()->control(ViewerToolbarController::sidebarItem)->isEnabled());

    // A folder tab on p: the listing and the sidebar show p.
    Tab folder(tree, tree.path("p"), tree.path("p"));
    folder.finishListings();
    ASSERT_TRUE(folder.tab->folderListing());
    EXPECT_EQ(folderOf(folder.tab->presentedFolder()), pathKey(tree.path("p")));
    EXPECT_EQ(folder.tab->viewerSidebar()->presentedTarget(), PreviewTarget::folder(tree.path("p")));
    EXPECT_EQ(folder.tab->documentWindow()->windowTitle(), "p");
    EXPECT_EQ(folder.tab->documentWindow()->windowFilePath(), tree.path("p"));
    // The listing on the right may fill in later than the sidebar, so the event loop runs for up
    // to five seconds. An empty folder would pass as well: the check is that entries have arrived,
    // not that there are some.
    EXPECT_TRUE(QTest::qWaitFor([&] { return folder.tab->folderListing()->displayedEntries().has_value(); }, 5000));

    // Without a sidebar: the placeholder alone, no quick-open anchor, no toggle.
    Tab bare(tree, tree.path("p"), std::nullopt, false, false);
    EXPECT_FALSE(bare.tab->splitView());
    EXPECT_FALSE(bare.tab->sidebar());
    EXPECT_FALSE(bare.tab->sidebarSource());
    EXPECT_FALSE(bare.tab->quickOpenAnchor());
    EXPECT_FALSE(bare.tab->resolvedSidebarCollapsed());
    EXPECT_FALSE(bare.tab->toolbarController()->control(ViewerToolbarController::sidebarItem)->isEnabled());
    EXPECT_FALSE(bare.tab->viewerSidebar());
}

TEST(BlankTabSidebar, APickReplacesTheTabOnTheNextTurnAndOneThatFailsLeavesNothingSelected)
{
    SampleTree tree;
    struct Case {
        bool comesBack;
        bool selectionKept;
    };
    // The selection follows the outcome: if a window comes back, y.md stays selected; if null
    // comes back, the selection is cleared, so the list does not mark a file that was never
    // opened.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        Tab tab(tree, tree.path("p"));
        tab.finishListings();
        tab.replacementComesBack = c.comesBack;
        // The selection is set by hand because the next call only reports the pick. Without it the
        // failing case would have nothing to clear and would pass for the wrong reason.
        tab.model().setSelection(tree.path("p/y.md"));
        tab.tab->viewerSidebar()->fileListDidSelectFile(tree.path("p/y.md"));
        // Not while the list is still handling the click.
        EXPECT_TRUE(tab.replaced.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.replaced.isEmpty(); }, 2000));
        // One more pass runs whatever was posted meanwhile, so a second request for the same pick
        // would show up as a second entry in `replaced`.
        QCoreApplication::processEvents();
        EXPECT_EQ(tab.replaced, QStringList{tree.path("p/y.md")});
        EXPECT_EQ(tab.model().selection().has_value(), c.selectionKept) << c.comesBack;
    }
}

TEST(BlankTabSidebar, FoldersAreListedOnTheRightAndNavigationMovesTheSidebarInsideHomeOnly)
{
    SampleTree tree;
    Tab tab(tree, tree.path("p"));
    tab.finishListings();

    // Selecting a folder row lists it on the right; the sidebar stays.
    tab.tab->viewerSidebar()->fileListDidSelectFolder(tree.path("p/a"));
    // presentedFolder() is the right side and the model's currentDirectory() the sidebar. They are
    // checked apart because selecting a row moves only the first, while navigating moves both.
    EXPECT_EQ(folderOf(tab.tab->presentedFolder()), pathKey(tree.path("p/a")));
    EXPECT_EQ(pathKey(tab.model().currentDirectory()), pathKey(tree.path("p")));
    EXPECT_EQ(tab.tab->documentWindow()->windowTitle(), "a");

    // Navigating moves the sidebar there and lists it on the right too.
    tab.tab->viewerSidebar()->fileListDidRequestNavigation(tree.path("p/c"));
    // Holds without another finishListings(): the sidebar changes its directory at once and does
    // not wait for the rows.
    EXPECT_EQ(pathKey(tab.model().currentDirectory()), pathKey(tree.path("p/c")));
    EXPECT_EQ(folderOf(tab.tab->presentedFolder()), pathKey(tree.path("p/c")));

    // Outside the home folder nothing happens.
    tab.tab->viewerSidebar()->fileListDidRequestNavigation(QDir::rootPath());
    // The navigator was given the sample tree's root, and the file system's root lies outside it,
    // so both sides still show p/c from the step before.
    EXPECT_EQ(pathKey(tab.model().currentDirectory()), pathKey(tree.path("p/c")));
    EXPECT_EQ(folderOf(tab.tab->presentedFolder()), pathKey(tree.path("p/c")));

    // Opening elsewhere goes to the manager with the tab's window.
    tab.tab->viewerSidebar()->fileListDidRequestOpenElsewhere(tree.path("q"), OpenDisposition::newWindow);
    ASSERT_EQ(tab.openedElsewhere.size(), 1);
    EXPECT_EQ(tab.openedElsewhere[0].first, tree.path("q"));
    EXPECT_EQ(tab.openedElsewhere[0].second, OpenDisposition::newWindow);
}

TEST(BlankTabSidebar, ADeletedListedFolderGivesWayToThePlaceholderWhenTheTabComesForward)
{
    SampleTree tree;
    Tab tab(tree, tree.path("p"), tree.path("p/c"));
    ASSERT_TRUE(tab.tab->presentedFolder());
    ASSERT_TRUE(QDir(tree.path("p/c")).removeRecursively());
    // Nothing tells the tab about the deletion; coming forward is what makes it look again. The
    // sidebar's own folder, p, still exists.
    tab.tab->windowDidBecomeKey();
    EXPECT_FALSE(tab.tab->presentedFolder());
    EXPECT_FALSE(tab.tab->folderListing());
    EXPECT_EQ(tab.tab->documentWindow()->windowTitle(), "New Tab");
    EXPECT_EQ(tab.tab->documentWindow()->windowFilePath(), "");
}

TEST(BlankTabSidebar, AnotherComparisonTargetReadsTheStatusAgainTheSameOneDoesNot)
{
    SampleTree tree;
    Tab tab(tree, tree.path("p"));
    tab.finishListings();
    // Counted only now because opening the tab may read the status itself. The parent branch is
    // already the target, so asking for it leaves the count alone, and head adds exactly one.
    const size_t before = tab.git->statusCalls.size();
    tab.tab->viewerSidebar()->fileListDidRequestComparisonTarget(GitComparisonTarget::parentBranch);
    EXPECT_EQ(tab.git->statusCalls.size(), before);
    tab.tab->viewerSidebar()->fileListDidRequestComparisonTarget(GitComparisonTarget::head);
    EXPECT_EQ(tab.tab->comparisonTarget(), GitComparisonTarget::head);
    ASSERT_EQ(tab.git->statusCalls.size(), before + 1);
    EXPECT_EQ(tab.git->statusCalls.back()->target, GitComparisonTarget::head);
    EXPECT_EQ(tab.git->statusCalls.back()->policy, GitStatusRefreshPolicy::always);
}

TEST(BlankTabSidebar, TheSidebarStartsAsTheSeedSaysElseAsTheUserLastToggledAndRecordsToggles)
{
    SampleTree tree;
    struct Case {
        std::optional<bool> seed;
        bool lastToggle;
        bool collapsed;
    };
    // A seed wins in both directions: in the second row `false` opens the sidebar although the
    // user last collapsed it. The last two rows have no seed and follow the last toggle.
    const Case cases[] = {
        {true, false, true},
        {false, true, false},
        {std::nullopt, true, true},
        {std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        Tab tab(tree, tree.path("p"), std::nullopt, c.seed, true, c.lastToggle);
        EXPECT_EQ(tab.tab->resolvedSidebarCollapsed(), c.collapsed);
        tab.tab->splitView()->toggleSidebar();
        // Exactly one entry, holding the new state: the starting state is not reported as a
        // toggle. A tab that starts collapsed records `false`.
        EXPECT_EQ(tab.toggles, QList<bool>{!c.collapsed});
        EXPECT_EQ(tab.tab->resolvedSidebarCollapsed(), !c.collapsed);
    }

    // The toolbar's button toggles it too, and shows the state.
    Tab shown(tree, tree.path("p"), tree.path("p"), false);
    shown.tab->documentWindow()->show();
    auto *button =
        qobject_cast<QToolButton *>(shown.tab->toolbarController()->control(ViewerToolbarController::sidebarItem));
    ASSERT_TRUE(button);
    // Checked means the sidebar is visible, the opposite of collapsed, so the first click must
    // uncheck the button and report `true`.
    EXPECT_TRUE(button->isChecked());
    button->click();
    EXPECT_EQ(shown.tab->resolvedSidebarCollapsed(), true);
    EXPECT_TRUE(shown.tab->splitView()->isSidebarCollapsed());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(shown.toggles, QList<bool>{true});
    button->click();
    EXPECT_EQ(shown.tab->resolvedSidebarCollapsed(), false);
    EXPECT_TRUE(button->isChecked());
}
