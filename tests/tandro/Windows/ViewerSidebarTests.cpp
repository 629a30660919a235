// A window's sidebar against a fake document area: file switches from the
// list, the missing-file alert, history, opening elsewhere and what a window
// opened from this one takes over.
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Windows/ViewerSidebar.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Plays the document area for the sidebar: it holds the file and target on show and records each
// request in plain fields that the tests read and set. It answers at once and never calls the
// sidebar by itself.
class FakeDocument final : public ViewerSidebarDocument {
public:
    std::optional<QString> currentFile() const override { return file; }
    PreviewTarget presentedTarget() const override { return target; }
    // Changes only the target and keeps `file`, so a folder can be on show while the same file
    // remains the current one.
    void present(const PreviewTarget &t) override { target = t; }
    // Calls `done` before it returns, so the sidebar's reaction to a switch has already run when a
    // test makes its next check.
    void showFile(const QString &path, std::function<void(FileSwitchOutcome)> done) override
    {
        // Paths are matched by their key, so tests must put pathKey(path) into `missing`, not the
        // bare path. A missing file leaves the target, the file and `shown` as they were.
        if (missing.contains(pathKey(path))) {
            alerts.append(path);
            done(FileSwitchOutcome::notSwitched);
            return;
        }
        // The new state is in place before `done` runs, so a callback that asks for the current
        // file already gets the new one.
        target = PreviewTarget::file();
        file = path;
        shown.append(path);
        done(FileSwitchOutcome::switched);
    }
    GitComparisonTarget comparisonTarget() const override { return comparison; }
    void setComparisonTarget(GitComparisonTarget t) override { comparison = t; }
    void refreshGitContext() override { ++gitRefreshes; }
    void refreshChrome() override { ++chromeRefreshes; }
    // Only notes the request; no window is made, and the file on show does not change.
    void openElsewhere(const QString &path, OpenDisposition disposition) override
    {
        opened.append({path, disposition});
    }
    std::optional<bool> sidebarCollapsed() const override { return collapsed; }

    QString file;
    PreviewTarget target = PreviewTarget::file();
    QSet<QString> missing;
    // Successful switches in order. Neither present() nor a failed switch adds to it, so an empty
    // list proves that no file was loaded.
    QStringList shown;
    QStringList alerts;
    GitComparisonTarget comparison = GitComparisonTarget::parentBranch;
    int gitRefreshes = 0;
    int chromeRefreshes = 0;
    QList<QPair<QString, OpenDisposition>> opened;
    std::optional<bool> collapsed = false;
};

// Reads the folder's rows from disk, folders first, and turns a failed read into a failed listing.
DirectoryListing listingOf(const QString &folder)
{
    auto rows = DirectoryLister::childEntries(folder, SortOrder::foldersFirst, false);
    return rows ? DirectoryListing{*rows, false} : DirectoryListing::failed();
}

// One window's sidebar over the sample tree, listings finished by hand.
struct Window {
    Window(const SampleTree &tree, const QString &file, SidebarInheritance::Seed seed = {},
           SidebarDisplaySettings settings = {})
        : defaults(UserDefaults::makeInMemory()), displayDefaults(*defaults)
    {
        // The settings are recorded before the sidebar is made, so it finds the wanted layout from
        // the start.
        displayDefaults.record(settings);
        document.file = file;
        ViewerSidebar::Setup setup;
        setup.file = file;
        // The root of the sample tree is home, the limit that navigation is tested against.
        setup.home = tree.path("");
        setup.displayDefaults = &displayDefaults;
        setup.dependencies = {lister.function(), children.function(), std::make_shared<FakeGitReading>(),
                              watchers.factory()};
        // The seed arrives by value, so moving it here leaves the caller's own copy intact.
        setup.seed = std::move(seed);
        sidebar = std::make_unique<ViewerSidebar>(document, std::move(setup));
    }
    // Finishes every listing asked for so far with the real folder's rows.
    void finishListings()
    {
        // Calls stay in the list after they are finished. Skipping those lets a test call this
        // after every step without finishing a result twice.
        for (const auto &call : lister.calls) {
            if (!call->result.future().isFinished())
                call->result.finish(listingOf(call->folder));
        }
        // Folders expanded in place have their own lister, whose result takes the rows as
        // childEntries returns them, including a failure.
        for (const auto &call : children.calls) {
            if (!call->result.future().isFinished())
                call->result.finish(DirectoryLister::childEntries(call->folder, SortOrder::foldersFirst, false));
        }
    }
    FileListModel &model() { return sidebar->model(); }
    QStringList rows() { return names(model().entries()); }
    // Compares by path key, and stays empty when nothing is selected, so a lost selection cannot
    // pass for a path.
    std::optional<QString> selectionKey()
    {
        const std::optional<QString> selection = model().selection();
        return selection ? std::optional<QString>(pathKey(*selection)) : std::nullopt;
    }

    // The order of these members matters. displayDefaults is built on *defaults, and the sidebar,
    // declared last, is destroyed first, while the document and the defaults it was given still
    // exist.
    std::unique_ptr<UserDefaults> defaults;
    SidebarDisplayDefaults displayDefaults;
    ManualDirectoryLister lister;
    ManualChildrenLister children;
    FakeWatchers watchers;
    FakeDocument document;
    std::unique_ptr<ViewerSidebar> sidebar;
};

TEST(ViewerSidebar, PickingFilesSwitchesTheDocumentAndBackAndForwardReturn)
{
    SampleTree tree;
    Window window(tree, tree.path("p/x.md"));
    window.sidebar->start();
    window.finishListings();
    // The rest of the test picks this row, so it stops here if the listing lacks it.
    ASSERT_TRUE(window.rows().contains("y.md"));
    EXPECT_EQ(window.selectionKey(), pathKey(tree.path("p/x.md")));

    // A file in the listed folder: the document switches, the sidebar stays.
    window.sidebar->fileListDidSelectFile(tree.path("p/y.md"));
    EXPECT_EQ(window.document.shown, QStringList{tree.path("p/y.md")});
    EXPECT_EQ(window.selectionKey(), pathKey(tree.path("p/y.md")));
    EXPECT_EQ(pathKey(window.model().currentDirectory()), pathKey(tree.path("p")));

    // A link to a file elsewhere: the document switched by itself, the
    // sidebar follows to its folder.
    window.document.showFile(tree.path("q/q1.md"), [](FileSwitchOutcome) {});
    // The fake document does not report its own switches, so the test passes the news on as the
    // window would.
    window.sidebar->documentDidSwitch(tree.path("q/q1.md"));
    window.finishListings();
    EXPECT_EQ(pathKey(window.model().currentDirectory()), pathKey(tree.path("q")));
    // One entry for each file visited: x.md, y.md and q1.md.
    EXPECT_EQ(window.sidebar->history().entries().size(), 3);

    const int chrome = window.document.chromeRefreshes;
    // Goes from q1.md at index 2 to y.md at index 1. That lies in another folder, so the listing
    // has to be finished again before the selection is checked.
    window.sidebar->navigateHistory(-1);
    window.finishListings();
    EXPECT_EQ(window.document.file, tree.path("p/y.md"));
    EXPECT_EQ(pathKey(window.model().currentDirectory()), pathKey(tree.path("p")));
    EXPECT_EQ(window.selectionKey(), pathKey(tree.path("p/y.md")));
    // Only asks for more refreshes than before the step, so the exact number is left open.
    EXPECT_GT(window.document.chromeRefreshes, chrome);
    window.sidebar->navigateHistory(1);
    window.finishListings();
    EXPECT_EQ(window.document.file, tree.path("q/q1.md"));
}

TEST(ViewerSidebar, AMissingFileAlertsAndLeavesTheWindowAndHistoryAsTheyWere)
{
    SampleTree tree;
    Window window(tree, tree.path("p/x.md"));
    window.sidebar->start();
    window.finishListings();
    window.document.missing.insert(pathKey(tree.path("p/y.md")));

    window.sidebar->fileListDidSelectFile(tree.path("p/y.md"));
    EXPECT_EQ(window.document.alerts, QStringList{tree.path("p/y.md")});
    EXPECT_TRUE(window.document.shown.isEmpty());
    EXPECT_EQ(window.selectionKey(), pathKey(tree.path("p/x.md")));
    // The failed switch added nothing: x.md is still the only entry.
    EXPECT_EQ(window.sidebar->history().entries().size(), 1);

    // A history step to a file deleted meanwhile is undone.
    window.document.missing.clear();
    window.sidebar->fileListDidSelectFile(tree.path("p/y.md"));
    // History now holds x.md at index 0 and y.md at index 1, so the step back leads to the file
    // that has just gone missing.
    window.document.missing.insert(pathKey(tree.path("p/x.md")));
    window.sidebar->navigateHistory(-1);
    // One alert for y.md earlier and one for x.md now. The document stays on y.md and the index is
    // back at 1.
    EXPECT_EQ(window.document.alerts.size(), 2);
    EXPECT_EQ(window.document.file, tree.path("p/y.md"));
    EXPECT_EQ(window.sidebar->history().currentIndex(), 1);
}

TEST(ViewerSidebar, TheSameFileOnlyReplacesAFolderListingAndFoldersAreListedInTheDocumentArea)
{
    SampleTree tree;
    Window window(tree, tree.path("p/x.md"));
    window.sidebar->start();
    window.finishListings();

    // The file is already on show, so asking for it again must not load it.
    window.sidebar->switchFile(tree.path("p/x.md"));
    EXPECT_TRUE(window.document.shown.isEmpty());

    // Selecting a folder row lists it in the document area; the sidebar stays.
    window.sidebar->fileListDidSelectFolder(tree.path("p/a"));
    EXPECT_EQ(window.document.target, PreviewTarget::folder(tree.path("p/a")));
    EXPECT_EQ(pathKey(window.model().currentDirectory()), pathKey(tree.path("p")));
    // The file is still the current one behind the folder listing. Only the target returns to the
    // file, and `shown` stays empty because nothing is loaded again.
    window.sidebar->switchFile(tree.path("p/x.md"));
    EXPECT_EQ(window.document.target, PreviewTarget::file());
    EXPECT_TRUE(window.document.shown.isEmpty());

    // Opening a folder moves the sidebar into it, within home only.
    window.sidebar->fileListDidRequestNavigation(tree.path("p/a"));
    EXPECT_EQ(pathKey(window.model().currentDirectory()), pathKey(tree.path("p/a")));
    EXPECT_EQ(window.document.target, PreviewTarget::folder(tree.path("p/a")));
    // The file system root lies outside home, so the request is ignored and the sidebar stays in
    // p/a.
    window.sidebar->fileListDidRequestNavigation(QDir::rootPath());
    EXPECT_EQ(pathKey(window.model().currentDirectory()), pathKey(tree.path("p/a")));
}

TEST(ViewerSidebar, RowsOpenedElsewhereAndComparisonTargetsGoToTheWindow)
{
    SampleTree tree;
    Window window(tree, tree.path("p/x.md"));
    window.sidebar->start();
    window.finishListings();
    for (const OpenDisposition disposition :
         {OpenDisposition::newTab, OpenDisposition::newWindow, OpenDisposition::slideWindow})
        window.sidebar->fileListDidRequestOpenElsewhere(tree.path("p/y.md"), disposition);
    // Stops the test before the indexed reads below if a request was lost.
    ASSERT_EQ(window.document.opened.size(), 3);
    EXPECT_EQ(window.document.opened[0].second, OpenDisposition::newTab);
    EXPECT_EQ(window.document.opened[2].second, OpenDisposition::slideWindow);
    EXPECT_TRUE(window.document.shown.isEmpty());

    // The fake starts with parentBranch, so reading head back shows that the request took effect.
    window.sidebar->fileListDidRequestComparisonTarget(GitComparisonTarget::head);
    EXPECT_EQ(window.sidebar->comparisonTarget(), GitComparisonTarget::head);
}

TEST(ViewerSidebar, AWindowOpenedFromAnotherShowsItsRowsAndOpenFoldersAtOnce)
{
    SampleTree tree;
    // The tree layout shows an expanded folder's files within the same list, which the a1.md
    // checks rely on.
    SidebarDisplaySettings treeLayout;
    treeLayout.layoutMode = SidebarLayoutMode::tree;
    Window source(tree, tree.path("p/x.md"), {}, treeLayout);
    // Differs from the fake's default of false, so the true expected below must come from this
    // window's state.
    source.document.collapsed = true;
    source.sidebar->start();
    source.finishListings();
    const auto entry = source.model().entryIndex().entry(pathKey(tree.path("p/a")));
    ASSERT_TRUE(entry);
    source.sidebar->fileListDidRequestExpand(*entry);
    // Expanding asks the children lister for the rows of p/a; a1.md appears only once that result
    // is finished.
    source.finishListings();
    ASSERT_TRUE(source.rows().contains("a1.md"));

    struct Case {
        const char *file;
        bool takesRows;
    };
    // y.md lies in the folder the source window lists, so its rows carry over at once. q1.md lies
    // in another folder, so its window starts without rows and never shows a1.md, even though it
    // gets the same seed.
    for (const Case &c : {Case{"p/y.md", true}, Case{"q/q1.md", false}}) {
        SCOPED_TRACE(c.file);
        SidebarInheritance::Seed seed;
        seed.listing = SidebarInheritance::listingSeed(source.sidebar.get());
        seed.expansion = SidebarInheritance::expandedFolders(source.sidebar.get());
        EXPECT_EQ(source.sidebar->resolvedSidebarCollapsed(), true);
        Window opened(tree, tree.path(c.file), seed, treeLayout);
        opened.sidebar->start();
        // Before its own listing has come back.
        EXPECT_EQ(opened.model().hasLoadedEntries(), c.takesRows);
        EXPECT_EQ(opened.rows().contains("y.md"), c.takesRows);
        opened.finishListings();
        // Checked again after the window's own listing has replaced the seeded rows: the folder
        // that was open in the source must still be open.
        EXPECT_EQ(opened.rows().contains("a1.md"), c.takesRows);
    }
}

} // namespace

namespace {

TEST(ViewerSidebar, ARenamedFileTakesTheSidebarAlongAndKeepsItsPlaceInTheHistory)
{
    SampleTree tree;
    Window window(tree, tree.path("p/x.md"));
    window.sidebar->start();
    window.finishListings();
    window.sidebar->fileListDidSelectFile(tree.path("p/y.md"));

    // Moved into another folder on disk; the document follows by itself.
    const QString moved = tree.path("q/moved.md");
    // The file is really moved, because finishListings() reads the disk and would not find
    // moved.md in q otherwise.
    ASSERT_TRUE(QFile::rename(tree.path("p/y.md"), moved));
    window.document.file = moved;
    window.sidebar->documentDidRename(tree.path("p/y.md"), moved);
    window.finishListings();
    EXPECT_EQ(pathKey(window.model().currentDirectory()), pathKey(tree.path("q")));
    EXPECT_TRUE(window.rows().contains("moved.md"));
    EXPECT_EQ(window.selectionKey(), pathKey(moved));
    // The rename rewrites the entry of y.md in place: there are still two entries, and the second
    // now names the new path.
    ASSERT_EQ(window.sidebar->history().entries().size(), 2);
    EXPECT_EQ(window.sidebar->history().entries()[1].file.value_or(QString()), moved);

    window.sidebar->navigateHistory(-1);
    window.finishListings();
    // Stepping back to x.md and forward again proves the rewritten entry is used. With the old
    // path the fake would accept p/y.md and the check on the file would fail.
    window.sidebar->navigateHistory(1);
    window.finishListings();
    EXPECT_EQ(window.document.file, moved);
    EXPECT_TRUE(window.document.alerts.isEmpty());
}

} // namespace

// A slide window's next and previous keys step through the files of the
// list from the selected one; folders are skipped and the ends do not wrap.
TEST(ViewerSidebar, SlideKeysStepThroughTheFilesOfTheList)
{
    SampleTree tree;
    Window window(tree, tree.path("p/x.md"));
    window.sidebar->start();
    window.finishListings();

    // The selection starts on x.md, the file the window was opened with, so the next file is y.md.
    window.sidebar->moveToAdjacentFile(SlideKeyAction::next);
    EXPECT_EQ(window.document.file, tree.path("p/y.md"));
    EXPECT_EQ(window.selectionKey(), pathKey(tree.path("p/y.md")));

    // y.md is the last row: nothing after it, and no wrap to the first.
    window.sidebar->moveToAdjacentFile(SlideKeyAction::next);
    // A key that means nothing to the slide window must not move the selection either.
    window.sidebar->moveToAdjacentFile(SlideKeyAction::ignored);
    EXPECT_EQ(window.document.file, tree.path("p/y.md"));

    window.sidebar->moveToAdjacentFile(SlideKeyAction::previous);
    EXPECT_EQ(window.document.file, tree.path("p/x.md"));
    // Four calls but only two switches: the step past the end and the ignored key loaded nothing.
    EXPECT_EQ(window.document.shown, (QStringList{tree.path("p/y.md"), tree.path("p/x.md")}));
    for (const QString &shown : window.document.shown)
        EXPECT_TRUE(QFileInfo(shown).isFile()) << shown.toStdString();
}
