/*
 * Drives the parts of a window's sidebar through GoogleTest and checks what ends up in the file
 * list model. Most tests use fakes that record each listing, children load, status read or root
 * lookup as a numbered call and leave its promise open. The usual path is to ask a coordinator for
 * work, pick the recorded call, finish it with a chosen result, then read the rows, selection,
 * badges or watches. That lets a test decide the order in which answers arrive, including late
 * ones and ones that come after a window has closed. A sidebar starts without a host, and attach()
 * has to come before listings are asked for.
 */
#include "tests/tandro/Git/GitTestRepository.h"
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Sidebar/SidebarInheritance.h"
#include "tandro/Sidebar/SidebarNavigator.h"

#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace tandro;
using namespace tandro::test;

namespace {

// Reads the folder on the spot, folders first, so the expected rows come from the sample tree on
// disk. Names starting with a dot are left out unless hidden is true, and a folder that cannot be
// read gives a failed listing rather than an empty one.
DirectoryListing listingOf(const QString &folder, bool hidden = false)
{
    auto rows = DirectoryLister::childEntries(folder, SortOrder::foldersFirst, hidden);
    return rows ? DirectoryListing{*rows, false} : DirectoryListing::failed();
}

// Builds a successful status read for a repository at root. Without an index argument the result
// names root/.git/index, so repeated results keep the same index path; a test passes another path
// to make the index watch move. Leaving every repository is expressed with
// GitStatusResult::empty() instead, since passing nullopt here means the default path.
GitStatusResult resultFor(const QString &root, QHash<QString, GitFileStatus> statuses = {},
                          std::optional<QString> index = std::nullopt)
{
    GitStatusResult result;
    result.repositoryRoot = root;
    result.statuses = std::move(statuses);
    result.indexURL = index ? index : std::optional<QString>(root + "/.git/index");
    return result;
}

// One window's sidebar over a sample tree, every slow part done by hand.
struct Sidebar {
    explicit Sidebar(const QString &folder, const QString &home, SidebarDisplaySettings settings = {},
                     std::optional<QString> selection = std::nullopt)
        : defaults(UserDefaults::makeInMemory()), displayDefaults(*defaults)
    {
        // The settings go into the defaults before the navigator is built, because the navigator
        // is given no settings of its own, only these defaults and an empty set of overrides.
        // Recording them later would leave a tree test running in the default layout.
        displayDefaults.record(settings);
        git = std::make_shared<FakeGitReading>();
        navigator = std::make_unique<SidebarNavigator>(
            folder, std::vector<FileListEntry>{}, selection, home, displayDefaults, SidebarDisplayOverrides{},
            SidebarNavigator::Dependencies{lister.function(), children.function(), git, watchers.factory()});
    }
    // Gives the navigator its window. This is a step apart from construction so that tests can
    // also check what a sidebar does while it has no host. The host is held weakly and belongs to
    // this struct.
    void attach(std::optional<SidebarListingSeed> seed = std::nullopt, QHash<QString, QString> expanding = {})
    {
        navigator->attach(WeakInterface<SidebarNavigatorHost>(&host), seed, expanding);
    }
    FileListModel &model() { return navigator->fileListModel(); }
    // Completes the oldest listing with the real folder's rows.
    void finishListing(size_t i = 0)
    {
        // The index counts every listing asked for so far, finished ones included, so the second
        // listing is 1 even after the first is done. at() throws if the code under test asked for
        // fewer listings than the test expects.
        auto call = lister.calls.at(i);
        call->result.finish(listingOf(call->folder, call->showHiddenFiles));
    }
    // Answers children loads from the disk until a full pass finds none open. One pass is not
    // enough: once p/a has its rows, an expanded p/a/b below it can ask for a load of its own,
    // which the next pass picks up. Hidden files are left out whatever the sidebar's setting is.
    void finishChildren()
    {
        while (true) {
            bool any = false;
            for (const auto &call : children.calls) {
                if (!call->result.future().isFinished()) {
                    call->result.finish(DirectoryLister::childEntries(call->folder, SortOrder::foldersFirst, false));
                    any = true;
                }
            }
            if (!any)
                return;
        }
    }
    QStringList rows() { return names(model().entries()); }

    // Must be declared before displayDefaults, which is constructed from a reference to this
    // object. Members are initialised in the order they are declared, not in the order of the
    // constructor's list.
    std::unique_ptr<UserDefaults> defaults;
    SidebarDisplayDefaults displayDefaults;
    ManualDirectoryLister lister;
    ManualChildrenLister children;
    std::shared_ptr<FakeGitReading> git;
    FakeWatchers watchers;
    FakeHost host;
    // Kept last so that it is destroyed first. It was given functions and factories from the fakes
    // above, the display defaults and a weak link to the host, and all of those then outlive it.
    std::unique_ptr<SidebarNavigator> navigator;
};

// Settings for the tree layout, with the changed-files filter if asked for. The remaining fields
// keep the defaults of SidebarDisplaySettings.
SidebarDisplaySettings treeLayout(bool changedOnly = false)
{
    SidebarDisplaySettings settings;
    settings.layoutMode = SidebarLayoutMode::tree;
    settings.showChangedFilesOnly = changedOnly;
    return settings;
}

} // namespace

TEST(SidebarListingCoordinator, OvertakenListingsAreDroppedAndSelectionFollowsTheShownFile)
{
    SampleTree tree;
    Sidebar sidebar(tree.path("p"), tree.path(""));
    sidebar.host.currentFile = tree.path("p/.env"); // hidden, left out by the listing
    sidebar.navigator->listing().refreshFileList();
    EXPECT_TRUE(sidebar.lister.calls.empty()) << "no host, no listing";
    sidebar.attach();
    sidebar.navigator->listing().refreshFileList();
    sidebar.navigator->listing().refreshFileList();
    ASSERT_EQ(sidebar.lister.calls.size(), 2u);
    // The second listing is applied even though the first finishes last.
    sidebar.lister.calls[1]->result.finish(listingOf(tree.path("p")));
    // stale.md occurs in no real listing, so it would show up in the rows at once if the overtaken
    // answer were applied over the newer one.
    sidebar.lister.calls[0]->result.finish(DirectoryListing{{fileRow(tree.path("p/stale.md"))}, false});
    // The folder was listed without hidden files, yet .env comes last: the file the window shows
    // gets a row of its own when the listing lacks it, so that the selection has something to
    // point at.
    EXPECT_EQ(sidebar.rows(), QStringList({"a", "c", "link-to-a", "dangling", "x.md", "y.md", ".env"}));
    EXPECT_EQ(sidebar.model().selection(), tree.path("p/.env"));

    // A selection still among the new rows stays; a gone one is replaced.
    sidebar.model().setSelection(tree.path("p/x.md"));
    sidebar.navigator->listing().refreshFileList();
    sidebar.finishListing(2);
    EXPECT_EQ(sidebar.model().selection(), tree.path("p/x.md"));
    sidebar.model().setSelection(tree.path("p/gone.md"));
    // The window now shows a folder and not a file. The selection gone.md has no row in the new
    // listing, and there is no current file to replace it with, so it ends up empty.
    sidebar.host.target = PreviewTarget::folder(tree.path("p/a"));
    sidebar.navigator->listing().refreshFileList();
    sidebar.finishListing(3);
    EXPECT_EQ(sidebar.model().selection(), std::nullopt) << "a folder listing clears the selection";

    // A window that closes while a listing runs: nothing is applied.
    sidebar.navigator->listing().refreshFileList();
    // Call 4 is still open at this point. Finishing it after the cancel stands for a listing that
    // returns once its window is gone, and late.md would reveal that it was applied.
    sidebar.navigator->cancelPendingWork();
    sidebar.lister.calls[4]->result.finish(DirectoryListing{{fileRow(tree.path("p/late.md"))}, false});
    EXPECT_FALSE(sidebar.rows().contains("late.md"));
}

TEST(SidebarListingCoordinator, ChangedFilesOnlyWaitsForTheStatusAndAppliesItFirst)
{
    SampleTree tree;
    const QString p = tree.path("p");
    // The second flag switches the changed-files filter on. With it, rows shown before the status
    // is known could not be filtered, so the listing has to be held back.
    Sidebar sidebar(p, tree.path(""), {false, true, SidebarLayoutMode::drillDown, SortOrder::foldersFirst});
    sidebar.attach();
    // Notes, at each change of the rows, whether a status was already set. The expected value
    // {true} therefore says two things: the rows changed exactly once, and the status was in the
    // model before they did.
    std::vector<bool> statusBeforeRows;
    QObject::connect(&sidebar.model(), &FileListModel::entriesChanged, &sidebar.model(),
                     [&] { statusBeforeRows.push_back(sidebar.model().gitStatus().has_value()); });
    sidebar.navigator->listing().refreshFileList();
    sidebar.finishListing();
    EXPECT_FALSE(sidebar.model().hasLoadedEntries()) << "rows wait for the status";
    ASSERT_EQ(sidebar.git->statusCalls.size(), 1u);
    EXPECT_EQ(sidebar.git->statusCalls[0]->policy, GitStatusRefreshPolicy::always);
    sidebar.git->statusCalls[0]->result.finish(resultFor(p, {{p + "/x.md", modified()}}));
    EXPECT_EQ(statusBeforeRows, std::vector<bool>{true});
    // The status names only x.md as modified, so of all the rows listed for p one stays visible.
    EXPECT_EQ(sidebar.model().listSnapshot().visible().size(), 1u);
    EXPECT_EQ(sidebar.watchers.made.size(), 1u);
    EXPECT_GE(sidebar.host.gitContextChanges, 1);

    // Off: rows come as soon as they are listed, badges when the status does.
    Sidebar plain(p, tree.path(""));
    plain.attach();
    plain.navigator->listing().refreshFileList();
    plain.finishListing();
    EXPECT_TRUE(plain.model().hasLoadedEntries());
    EXPECT_FALSE(plain.model().gitStatus());
    plain.git->statusCalls[0]->result.finish(resultFor(p));
    EXPECT_TRUE(plain.model().gitStatus());
}

TEST(SidebarListingCoordinator, DisplayChanges)
{
    SampleTree tree;
    Sidebar sidebar(tree.path("p"), tree.path(""));
    // Without a window the settings change and are recorded, nothing is listed.
    sidebar.navigator->listing().applyDisplayChange(SidebarDisplayChange::toggleHiddenFiles());
    EXPECT_TRUE(sidebar.defaults->boolValue("ShowHiddenFiles"));
    EXPECT_TRUE(sidebar.lister.calls.empty());
    sidebar.attach();
    sidebar.navigator->listing().applyDisplayChange(SidebarDisplayChange::setSortOrder(SortOrder::foldersFirst));
    EXPECT_TRUE(sidebar.lister.calls.empty()) << "the current order is no change";
    sidebar.navigator->listing().applyDisplayChange(SidebarDisplayChange::toggleHiddenFiles());
    sidebar.navigator->listing().applyDisplayChange(SidebarDisplayChange::toggleHiddenFiles());
    // The two toggles cancel each other out, but each is a change when it happens and each asks
    // for its own listing. Hidden files decide what a listing contains, so the rows in hand cannot
    // be reused.
    EXPECT_EQ(sidebar.lister.calls.size(), 2u);
    // Taken as a baseline because earlier steps may have asked for status reads too. Only the
    // growth from here on counts: one read when the filter goes on.
    const size_t reads = sidebar.git->statusCalls.size();
    sidebar.navigator->listing().applyDisplayChange(SidebarDisplayChange::toggleChangedFilesOnly());
    EXPECT_EQ(sidebar.lister.calls.size(), 2u) << "the filter never re-lists";
    EXPECT_EQ(sidebar.git->statusCalls.size(), reads + 1);
    EXPECT_EQ(sidebar.git->statusCalls.back()->policy, GitStatusRefreshPolicy::always);
    sidebar.navigator->listing().applyDisplayChange(SidebarDisplayChange::toggleChangedFilesOnly());
    // Switching the filter off needs no new read, since unfiltered rows do not depend on the
    // status. The count stays at the one read made when it was switched on.
    EXPECT_EQ(sidebar.git->statusCalls.size(), reads + 1);
}

// A seed carries rows another sidebar has already listed, so a new one can show them without
// waiting. The table changes one condition at a time: folder, sort order, hidden setting and
// whether the listing succeeded must all match for the rows to be taken over.
TEST(SidebarListingSeed, AppliesOnlyToAFreshSidebarOfTheSameFolderAndSettings)
{
    SampleTree tree;
    // plink is a link to p. The first case hands over a seed under the link's path to a sidebar
    // opened on p, so the folders have to be compared by where they lead and not by their text.
    QFile::link(tree.path("p"), tree.path("plink"));
    const DirectoryListing listing = listingOf(tree.path("p"));
    struct Case {
        const char *name;
        SidebarListingSeed seed;
        bool applies;
    };
    const std::vector<Case> cases{
        {"same folder through a link", {tree.path("plink"), listing, SortOrder::foldersFirst, false}, true},
        {"failed listing", {tree.path("p"), DirectoryListing::failed(), SortOrder::foldersFirst, false}, false},
        {"other folder", {tree.path("q"), listing, SortOrder::foldersFirst, false}, false},
        {"other sort order", {tree.path("p"), listing, SortOrder::alphabetical, false}, false},
        {"other hidden setting", {tree.path("p"), listing, SortOrder::foldersFirst, true}, false},
    };
    for (const Case &c : cases) {
        Sidebar sidebar(tree.path("p"), tree.path(""));
        EXPECT_EQ(c.seed.canApply(sidebar.model()), c.applies) << c.name;
        sidebar.attach(c.seed);
        EXPECT_EQ(sidebar.model().hasLoadedEntries(), c.applies) << c.name;
        // Tells something only for the accepted case, where canApply() must turn false once the
        // rows are in. For the refused cases c.applies is false, which makes the whole condition
        // false whatever canApply() returns.
        EXPECT_FALSE(c.seed.canApply(sidebar.model()) && c.applies) << "rows already applied";
    }
}

TEST(SidebarGitStatusCoordinator, SequencesTargetsAndTheIndexWatch)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, tree.path(""));
    // Puts an empty set of rows into the model by hand, so the status can be tested with no
    // listing taking part. Several tests below start the same way.
    sidebar.model().setEntries({}, p, false);
    SidebarGitStatusCoordinator &git = sidebar.navigator->gitStatus();

    // Without a window: parentBranch.
    git.refresh(GitStatusRefreshPolicy::always);
    EXPECT_EQ(sidebar.git->statusCalls.back()->target, GitComparisonTarget::parentBranch);
    sidebar.git->statusCalls.back()->result.finish(resultFor(p));
    sidebar.attach();

    // Two refreshes finishing in the other order: the newer one stays.
    git.refresh(GitStatusRefreshPolicy::always);
    git.refresh(GitStatusRefreshPolicy::always);
    // Call 0 was the read made before the window was attached, so the two refreshes above are
    // calls 1 and 2. The newer is finished first, and the older answer must not replace it when it
    // arrives.
    const auto older = sidebar.git->statusCalls[1];
    const auto newer = sidebar.git->statusCalls[2];
    newer->result.finish(resultFor(p, {{p + "/x.md", modified()}}));
    older->result.finish(resultFor(p, {{p + "/y.md", modified()}}));
    EXPECT_TRUE(sidebar.model().gitStatus()->files.contains(p + "/x.md"));

    // A result read for a target the window has since left is never shown.
    git.refresh(GitStatusRefreshPolicy::always);
    sidebar.host.comparison = GitComparisonTarget::head;
    git.refresh(GitStatusRefreshPolicy::always);
    // Call 3 was asked for before the host switched its comparison to head, call 4 after it.
    // Finishing 3 first would show old.md if only the order of arrival counted, because no newer
    // answer has come in yet.
    sidebar.git->statusCalls[3]->result.finish(resultFor(p, {{p + "/old.md", modified()}}));
    EXPECT_FALSE(sidebar.model().gitStatus()->files.contains(p + "/old.md"));
    sidebar.git->statusCalls[4]->result.finish(resultFor(p, {{p + "/head.md", modified()}}));
    EXPECT_TRUE(sidebar.model().gitStatus()->files.contains(p + "/head.md"));

    // The index watch follows the repository and refreshes on a change.
    ASSERT_EQ(sidebar.watchers.made.size(), 1u);
    EXPECT_EQ(sidebar.watchers.made[0].path, p + "/.git/index");
    // Calls the watch's callback directly, as if the index had changed on disk. The refresh it
    // causes uses onlyIfIndexChanged, unlike the reads asked for by hand above, which use always.
    sidebar.watchers.made[0].onChange();
    EXPECT_EQ(sidebar.git->statusCalls.back()->policy, GitStatusRefreshPolicy::onlyIfIndexChanged);
    // This answer names the index under q, so the watch has to move: a second one is made and the
    // first is stopped. Keeping the first would leave the sidebar refreshing for a repository it
    // no longer shows.
    sidebar.git->statusCalls.back()->result.finish(resultFor(p, {}, tree.path("q/.git/index")));
    EXPECT_EQ(sidebar.watchers.made.size(), 2u);
    EXPECT_TRUE(sidebar.watchers.made[0].watch->stopped);
    // Leaving every repository stops the watch and clears the badges.
    git.refresh(GitStatusRefreshPolicy::always);
    sidebar.git->statusCalls.back()->result.finish(GitStatusResult::empty());
    EXPECT_TRUE(sidebar.watchers.made[1].watch->stopped);
    EXPECT_FALSE(sidebar.model().gitStatus());

    // After the window closed, a running read is not applied.
    git.refresh(GitStatusRefreshPolicy::always);
    const auto late = sidebar.git->statusCalls.back();
    sidebar.navigator->cancelPendingWork();
    late->result.finish(resultFor(p, {{p + "/late.md", modified()}}));
    EXPECT_FALSE(sidebar.model().gitStatus());
}

// A saved file's badge comes from a read of just that file; a whole read
// follows as the safety net and wins, unless another request came first.
TEST(SidebarGitStatusCoordinator, ChangedFilesFirstThenAWholeRead)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, tree.path(""));
    sidebar.model().setEntries({}, p, false);
    sidebar.attach();
    SidebarGitStatusCoordinator &git = sidebar.navigator->gitStatus();

    // Starts a read limited to the saved file. Its call carries the file in changedFiles, whereas
    // a whole read is recognised further down by an empty list there.
    git.refreshFiles({p + "/x.md"});
    const auto quick = sidebar.git->statusCalls.back();
    EXPECT_EQ(quick->changedFiles, QStringList{p + "/x.md"});
    quick->result.finish(resultFor(p, {{p + "/x.md", modified()}}));
    EXPECT_TRUE(sidebar.model().gitStatus()->files.contains(p + "/x.md"));
    // The whole read is asked for later, not when the quick one ends, so the test runs the event
    // loop until a second call appears. The 20 seconds are only an upper limit; the wait ends as
    // soon as the call is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.git->statusCalls.size() == 2; }, 20000));
    const auto whole = sidebar.git->statusCalls.back();
    EXPECT_TRUE(whole->changedFiles.isEmpty());
    EXPECT_EQ(whole->policy, GitStatusRefreshPolicy::always);
    // The whole result replaces the badges rather than adding to them. It knows only y.md, so the
    // badge that the quick read gave x.md has to disappear.
    whole->result.finish(resultFor(p, {{p + "/y.md", modified()}}));
    EXPECT_FALSE(sidebar.model().gitStatus()->files.contains(p + "/x.md"));
    EXPECT_TRUE(sidebar.model().gitStatus()->files.contains(p + "/y.md"));

    // A whole read asked for meanwhile (the reload) is the safety net: the
    // quick read adds none of its own. Observed through a third request
    // made well after the quiet period.
    git.refreshFiles({p + "/x.md"});
    git.refresh(GitStatusRefreshPolicy::always);
    // Counted after both requests, so it already includes the quick and the whole read. Any
    // further call would be the extra whole read that must not happen.
    const size_t calls = sidebar.git->statusCalls.size();
    QTimer later;
    later.setSingleShot(true);
    // The delay is in seconds and the timer wants milliseconds. Waiting three times the delay
    // gives a delayed read ample time to show up before the count is compared again.
    later.start(int(kFileWatchDebounceDelay * 1000) * 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !later.isActive(); }, 20000));
    EXPECT_EQ(sidebar.git->statusCalls.size(), calls);
}

TEST(SidebarBaseDirectoryResolver, KindsAndOvertakenLookups)
{
    SampleTree tree;
    Sidebar sidebar(tree.path("p/a"), tree.path(""));
    sidebar.attach();
    ASSERT_EQ(sidebar.git->rootCalls.size(), 1u); // from construction
    sidebar.navigator->baseDirectory().refresh();
    // Lookup 1 is answered before lookup 0. When the older one then reports a repository at p, the
    // descriptor must still say unusable, since a newer question has been answered already.
    sidebar.git->rootCalls[1]->result.finish(GitRootLookup::unusable());
    EXPECT_EQ(sidebar.model().baseDirectory(),
              (BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::unusableRepository, tree.path("p/a")}));
    sidebar.git->rootCalls[0]->result.finish(GitRootLookup::found(tree.path("p")));
    EXPECT_EQ(sidebar.model().baseDirectory()->kind, BaseDirectoryDescriptor::Kind::unusableRepository);
    sidebar.navigator->baseDirectory().refresh();
    sidebar.git->rootCalls[2]->result.finish(GitRootLookup::found(tree.path("p")));
    // A found repository is described by its root, p, although the sidebar shows p/a. The unusable
    // case above carried the shown folder p/a instead, as that lookup brings no root.
    EXPECT_EQ(sidebar.model().baseDirectory(),
              (BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, tree.path("p")}));
    sidebar.navigator->baseDirectory().refresh();
    sidebar.git->rootCalls[3]->result.finish(GitRootLookup::noRepository());
    EXPECT_EQ(sidebar.model().baseDirectory()->kind, BaseDirectoryDescriptor::Kind::plainFolder);
}

namespace {

// A status reader that holds its read until the test lets it go.
class HeldStatusReader final : public GitStatusReading {
public:
    std::optional<GitStatusSnapshot> status(const QString &root, GitComparisonTarget) const override
    {
        // Counted before the wait begins, so a test can see that a read has started while it is
        // still being held, and can tell one shared read from two.
        ++reads;
        // Blocks the calling thread, looking at the flag every 2 ms, until a test sets hold to
        // false. The read must therefore run on a pool thread: on the main thread it would stop
        // the very test that has to release it.
        while (hold.load())
            QThread::msleep(2);
        GitStatusSnapshot snapshot;
        snapshot.statuses.insert(root + "/x.md", modified());
        return snapshot;
    }
    std::optional<QDateTime> indexFingerprint(const QString &) const override { return std::nullopt; }
    // Atomic because the count goes up on the reading thread while the test polls it on its own,
    // and mutable because status() is const.
    mutable std::atomic<int> reads{0};
    std::atomic<bool> hold{true};
};

// Answers each root question with one fixed folder and has no tracked files to offer. The status
// tests can use the real SidebarGitReader with it without needing a Git repository in the sample
// tree.
class RootOnlyIndex final : public GitFileIndexing {
public:
    explicit RootOnlyIndex(QString root) : m_root(std::move(root)) {}
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override { return nullptr; }
    std::optional<QString> repositoryRoot(const QString &) override { return m_root; }
    GitRootLookup repositoryRootLookup(const QString &) override { return GitRootLookup::found(m_root); }
    void warm(const QString &) override {}

private:
    QString m_root;
};

} // namespace

// A repository whose status cannot be read (its index damaged) reaches the
// sidebar as one that cannot be read, the way one libgit2 cannot open does;
// a sound one as a repository.
TEST(SidebarGitReader, ARepositoryWhoseStatusCannotBeReadIsUnusable)
{
    // Does one lookup with a freshly built index and reader, so nothing kept from an earlier
    // folder can affect the next answer. No status store is passed, as only the root lookup is
    // used. Waiting on the future makes the result available on return.
    const auto lookUp = [](const QString &folder) {
        auto index = std::make_shared<GitCommandFileIndex>(
            std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
        QFuture<SidebarRootLookup> lookup = SidebarGitReader(index, nullptr).repositoryRootLookup(folder);
        lookup.waitForFinished();
        return lookup.result();
    };
    for (const DamagedIndex &damaged : damagedIndexes()) {
        SCOPED_TRACE(damaged.name);
        GitScratch scratch;
        scratch.makeRepository("app", {{"docs/a.md", "a\n"}});
        // The damage is done after the repository has been created and filled, so the rest of .git
        // is intact and the index is the only cause for the lookup to come back as unusable.
        damaged.write(scratch.path("app/.git"));
        EXPECT_EQ(lookUp(scratch.path("app/docs")), GitRootLookup::unusable());
    }
    GitScratch scratch;
    scratch.makeRepository("app", {{"docs/a.md", "a\n"}});
    EXPECT_EQ(lookUp(scratch.path("app/docs")), GitRootLookup::found(scratch.path("app")));
    // One whose objects libgit2 cannot read is a repository all the same,
    // marked as read only in part.
    QDir().mkpath(scratch.path("sha256"));
    scratch.git("sha256", {"init", "-q", "--object-format=sha256"});
    scratch.write("sha256/docs/a.md", "a\n");
    scratch.git("sha256", {"add", "-A"});
    // The second argument of the expected value is the mark for a repository read only in part.
    // The sound repository above is compared with a plain found() result, which has no such mark.
    EXPECT_EQ(lookUp(scratch.path("sha256/docs")),
              SidebarRootLookup(GitRootLookup::found(scratch.path("sha256")), true));
}

TEST(SidebarGitStatusCoordinator, ClosingOneWindowDetachesOnlyItsOwnWaiter)
{
    SampleTree tree;
    const QString p = tree.path("p");
    auto reader = std::make_shared<HeldStatusReader>();
    // One store serves both windows through a shared reader, which is what lets their requests
    // meet in a single read. It is passed on as a plain pointer, so it is declared ahead of the
    // reader and both coordinators and is destroyed after them.
    GitStatusStore store(reader, [p](const QString &) { return std::optional<QString>(p); });
    auto gitReader = std::make_shared<SidebarGitReader>(std::make_shared<RootOnlyIndex>(p), &store);
    const auto makeModel = [&] {
        auto model =
            std::make_unique<FileListModel>(p, std::vector<FileListEntry>{}, std::nullopt, SidebarDisplaySettings{});
        model->setEntries({}, p, false);
        return model;
    };
    FakeWatchers watchers;
    auto modelA = makeModel();
    auto modelB = makeModel();
    SidebarGitStatusCoordinator windowA(modelA.get(), gitReader, watchers.factory());
    SidebarGitStatusCoordinator windowB(modelB.get(), gitReader, watchers.factory());
    windowA.refresh(GitStatusRefreshPolicy::always);
    windowB.refresh(GitStatusRefreshPolicy::always);
    // Each request finds the repository root on the pool first, so the two
    // join the read in either order and at any time: wait until both have.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.waitingForReads() == 2; }, 5000));
    // Two waiters but a count of 1 shows that the second request joined the running read. The
    // reader is still held, so the read cannot have ended and been started again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->reads.load() == 1; }, 5000));
    windowA.cancelPending(); // window A closes while both wait on one read
    // Released only after window A has cancelled. If the read could end earlier, A might receive
    // its status before closing, and the test would show nothing about the cancel.
    reader->hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return modelB->gitStatus().has_value(); }, 5000));
    // Window B has its status here, but something meant for A could still be queued. Running the
    // loop dry gives it the chance to arrive before A's model is checked for being empty.
    drainMainLoop();
    EXPECT_EQ(reader->reads.load(), 1) << "the read was joined, not repeated";
    EXPECT_TRUE(modelB->gitStatus()->files.contains(p + "/x.md"));
    EXPECT_FALSE(modelA->gitStatus());
}

TEST(SidebarGitStatusCoordinator, NothingRunsOnADestroyedCoordinator)
{
    SampleTree tree;
    const QString p = tree.path("p");
    auto git = std::make_shared<FakeGitReading>();
    FileListModel model(p, {}, std::nullopt, SidebarDisplaySettings{});
    model.setEntries({}, p, false);
    FakeWatchers watchers;
    // Built directly on a model, without a navigator, so the coordinator and the resolver can be
    // destroyed while the model lives on. The model is what shows afterwards whether a late answer
    // was still applied.
    auto coordinator = std::make_unique<SidebarGitStatusCoordinator>(&model, git, watchers.factory());
    auto resolver = std::make_unique<SidebarBaseDirectoryResolver>(&model, git);
    coordinator->refresh(GitStatusRefreshPolicy::always);
    resolver->refresh();
    // Both objects go while a call of theirs is open. The answers finished below must find no
    // receiver: no status, no base directory and no index watch, although the result names an
    // index path.
    coordinator.reset();
    resolver.reset();
    git->statusCalls[0]->result.finish(resultFor(p, {{p + "/x.md", modified()}}));
    git->rootCalls[0]->result.finish(GitRootLookup::found(p));
    EXPECT_FALSE(model.gitStatus());
    EXPECT_FALSE(model.baseDirectory());
    EXPECT_TRUE(watchers.made.empty());
}

TEST(SidebarTreePresenter, ExpandCollapseCoalesceAndReload)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, tree.path(""), treeLayout());
    sidebar.attach();
    SidebarTreePresenter &presenter = sidebar.navigator->tree();
    // Hands the rows straight to the presenter, so the fake lister is not involved. The tree works
    // on this first level and loads deeper folders through the children lister.
    presenter.applyRows(listingOf(p), p);
    // Looks a row up by its name among the rows shown now and returns a copy, or a blank entry if
    // there is none. It is called again after each step because a rebuild replaces the rows, and
    // an older copy would keep its former disclosure state.
    const auto row = [&](const QString &name) {
        for (const FileListEntry &e : sidebar.model().entries())
            if (e.name() == name)
                return e;
        return FileListEntry{};
    };
    EXPECT_EQ(row("a").disclosure, SidebarDisclosureState::collapsed());

    // Expanded and collapsed before the children arrive: stays collapsed.
    presenter.expand(row("c"));
    presenter.collapse(row("c"));
    sidebar.finishChildren();
    EXPECT_FALSE(presenter.isRebuildPending());
    EXPECT_EQ(row("c").disclosure, SidebarDisclosureState::collapsed());

    // Three loads finishing before the rebuild runs share one rebuild.
    QSignalSpy rebuilt(&sidebar.model(), &FileListModel::entriesChanged);
    presenter.expand(row("a"));
    presenter.expand(row("c"));
    const auto callA = sidebar.children.callFor(tree.path("p/a"));
    const auto callC = sidebar.children.callFor(tree.path("p/c"));
    // Uses the promises directly and runs the event loop only after both are finished. Both loads
    // have then ended before the presenter hears of either, which is the situation in which one
    // rebuild has to cover them.
    callA->result.promise->addResult(DirectoryLister::childEntries(tree.path("p/a"), SortOrder::foldersFirst, false));
    callA->result.promise->finish();
    // A load without a value means the folder could not be read. Its row then reads
    // expandedFailed: still open, with no children below it, as the row list shows for c.
    callC->result.promise->addResult(std::nullopt);
    callC->result.promise->finish();
    drainMainLoop();
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(row("c").disclosure, SidebarDisclosureState::expandedFailed());
    EXPECT_EQ(sidebar.rows(), QStringList({"a", "b", "a1.md", "c", "link-to-a", "dangling", "x.md", "y.md"}));

    // A failed folder retries on the next expand.
    presenter.expand(row("c"));
    sidebar.finishChildren();
    EXPECT_EQ(row("c").disclosure, SidebarDisclosureState::expanded());

    // A listing applied while a rebuild is pending cancels the rebuild.
    presenter.expand(row("b"));
    sidebar.children.callFor(tree.path("p/a/b"))
        ->result.promise->addResult(DirectoryLister::childEntries(tree.path("p/a/b"), SortOrder::foldersFirst, false));
    sidebar.children.callFor(tree.path("p/a/b"))->result.promise->finish();
    // Runs the loop just enough to deliver the end of the load, where other places use
    // drainMainLoop(). The rebuild can thus still be waiting when applyRows() comes, which must
    // leave none pending.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    presenter.applyRows(listingOf(p), p);
    EXPECT_FALSE(presenter.isRebuildPending());

    // Relisting reloads only expanded folders that still have a row.
    sidebar.finishChildren();
    const auto before = sidebar.children.calls.size();
    // Cuts the rows down to p/a alone. The folders b and c were expanded before but have no row
    // any more, so of the three only a is to be loaded again.
    sidebar.model().setEntries({folderRow(tree.path("p/a"))}, p, false);
    presenter.reloadExpandedChildren();
    QStringList reloaded;
    // Looks only at calls made after the baseline, as the list also holds every earlier load. The
    // names are sorted afterwards, so the check does not depend on the order of the requests.
    for (size_t i = before; i < sidebar.children.calls.size(); ++i)
        reloaded.append(QFileInfo(sidebar.children.calls[i]->folder).fileName());
    reloaded.sort();
    EXPECT_EQ(reloaded, QStringList({"a"}));
}

TEST(SidebarTreePresenter, RebuildWaitsForLoadsStillRunningButNotForever)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, tree.path(""), treeLayout());
    sidebar.attach();
    SidebarTreePresenter &presenter = sidebar.navigator->tree();
    presenter.applyRows(listingOf(p), p);
    const auto folder = [&](const QString &name) {
        for (const FileListEntry &e : sidebar.model().entries())
            if (e.name() == name)
                return e;
        return FileListEntry{};
    };
    // Finishes the load of one folder and then runs the loop dry. A rebuild that did not have to
    // wait would have happened by the time this returns, so a count that has not moved means it
    // was held back.
    const auto finish = [&](const QString &path) {
        auto call = sidebar.children.callFor(path);
        call->result.promise->addResult(DirectoryLister::childEntries(path, SortOrder::foldersFirst, false));
        call->result.promise->finish();
        drainMainLoop();
    };
    QSignalSpy rebuilt(&sidebar.model(), &FileListModel::entriesChanged);

    // A load ending while another runs shows nothing yet; the last one ending
    // shows both in one rebuild.
    presenter.expand(folder("a"));
    presenter.expand(folder("c"));
    finish(tree.path("p/a"));
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_TRUE(presenter.isRebuildPending());
    finish(tree.path("p/c"));
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(sidebar.rows(), QStringList({"a", "b", "a1.md", "c", "c1.md", "link-to-a", "dangling", "x.md", "y.md"}));

    // A load that never ends holds the others back only briefly.
    presenter.collapse(folder("c"));
    // Taken after the collapse, which may itself change the rows. From here on, one rebuild is
    // expected even though the load of c is never answered.
    const qsizetype before = rebuilt.count();
    presenter.expand(folder("b"));
    presenter.expand(folder("c"));
    finish(tree.path("p/a/b"));
    EXPECT_EQ(rebuilt.count(), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rebuilt.count() == before + 1; }, 2000));
    EXPECT_EQ(folder("b").disclosure, SidebarDisclosureState::expanded());
    // The rebuild that shows the children of b must leave c as loading. Giving up the wait for c
    // does not make it a failed or a closed folder.
    EXPECT_EQ(folder("c").disclosure, SidebarDisclosureState::loadingChildren());
}

TEST(SidebarTreePresenter, DrillDownIgnoresTheTree)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, tree.path(""));
    sidebar.attach();
    // The same call that builds a tree in the other layout leaves a flat list here: each row has
    // depth 0 and no disclosure state. Asking to reload or adopt expanded folders then starts no
    // children load.
    sidebar.navigator->tree().applyRows(listingOf(p), p);
    EXPECT_TRUE(std::all_of(sidebar.model().entries().begin(), sidebar.model().entries().end(),
                            [](const FileListEntry &e) { return e.depth == 0 && !e.disclosure; }));
    sidebar.navigator->tree().reloadExpandedChildren();
    sidebar.navigator->tree().adoptExpansion({{tree.path("p/a"), tree.path("p/a")}});
    EXPECT_TRUE(sidebar.children.calls.empty());
    // An unchanged listing leaves the model untouched.
    QSignalSpy spy(&sidebar.model(), &FileListModel::entriesChanged);
    sidebar.navigator->tree().applyRows(listingOf(p), p);
    EXPECT_EQ(spy.count(), 0);
}

TEST(SidebarTreePresenter, RevealsChangedFoldersOncePerTarget)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, tree.path(""), treeLayout(true));
    sidebar.attach();
    sidebar.model().setEntries({}, p, false);
    SidebarTreePresenter &presenter = sidebar.navigator->tree();
    presenter.applyRows(listingOf(p), p);
    // Applies a status with a rising sequence number, as successive reads would, then answers the
    // children loads that the revealed folders ask for.
    const auto apply = [&](QHash<QString, GitFileStatus> files, qint64 sequence) {
        sidebar.model().applyGitStatus(SidebarGitStatus::make(resultFor(p, std::move(files))), p, sequence);
        sidebar.finishChildren();
    };
    apply({{p + "/a/b/deep.md", modified()}}, 1);
    // A change in p/a/b/deep.md opens every folder on the way down from the root, so both p/a and
    // p/a/b are expected. The root itself is no key, and neither is the file.
    EXPECT_EQ(presenter.expansion().expandedKeys(), (QSet<QString>{p + "/a", p + "/a/b"}));
    presenter.collapse(FileListEntry::make(p + "/a", FileListEntry::Kind::folder));
    apply({{p + "/a/b/deep.md", modified()}, {p + "/c/c1.md", modified()}}, 2);
    EXPECT_EQ(presenter.expansion().expandedKeys(), (QSet<QString>{p + "/c"})) << "the user's collapse holds";

    // Switching the filter off and on again reveals afresh.
    sidebar.navigator->listing().applyDisplayChange(SidebarDisplayChange::toggleChangedFilesOnly());
    sidebar.navigator->listing().applyDisplayChange(SidebarDisplayChange::toggleChangedFilesOnly());
    sidebar.finishChildren();
    EXPECT_EQ(presenter.expansion().expandedKeys(), (QSet<QString>{p + "/a", p + "/a/b", p + "/c"}));
}

TEST(SidebarLayoutTransition, KeepsTheUsersPlace)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, tree.path(""), treeLayout());
    sidebar.attach();
    SidebarNavigator &nav = *sidebar.navigator;
    nav.tree().applyRows(listingOf(p), p);
    // Builds the folder entries by hand instead of taking them from the rows, because p/a/b has no
    // row until the children of p/a have arrived. Both loads are answered together below.
    for (const char *folder : {"p/a", "p/a/b"})
        nav.tree().expand(FileListEntry::make(tree.path(folder), FileListEntry::Kind::folder));
    sidebar.finishChildren();
    sidebar.model().setSelection(tree.path("p/a/b/deep.md"));

    nav.layoutTransition().toggleLayoutMode();
    EXPECT_EQ(sidebar.model().display().settings().layoutMode, SidebarLayoutMode::drillDown);
    // The drill-down layout shows one folder at a time, so it goes to the one holding the selected
    // file. From root p with deep.md selected, that is p/a/b.
    EXPECT_EQ(sidebar.model().currentDirectory(), tree.path("p/a/b"));
    EXPECT_EQ(sidebar.defaults->string("SidebarLayoutMode"), "drillDown");

    nav.layoutTransition().toggleLayoutMode();
    // Switching back returns to the old root p, not to the folder drilled into, because p/a/b lies
    // inside it. The expanded folders come back too, so deep.md has its row again.
    EXPECT_EQ(sidebar.model().currentDirectory(), p);
    // The two switches may have asked for more than one listing, some possibly answered already.
    // Only open ones are finished, since a promise is to be finished once.
    for (size_t i = 0; i < sidebar.lister.calls.size(); ++i)
        if (!sidebar.lister.calls[i]->result.future().isFinished())
            sidebar.finishListing(i);
    sidebar.finishChildren();
    EXPECT_EQ(sidebar.rows(),
              QStringList({"a", "b", "deep.md", "a1.md", "c", "link-to-a", "dangling", "x.md", "y.md"}));
    EXPECT_EQ(sidebar.model().selection(), tree.path("p/a/b/deep.md"));

    // Drilled outside the old root: the tree starts afresh there.
    nav.layoutTransition().toggleLayoutMode();
    nav.moveCurrentDirectory(tree.path("q"));
    nav.layoutTransition().toggleLayoutMode();
    EXPECT_EQ(sidebar.model().currentDirectory(), tree.path("q"));
    EXPECT_TRUE(nav.tree().expansion().expandedKeys().isEmpty());
}

TEST(SidebarLayoutTransition, CanRevealInTree)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, tree.path(""), treeLayout());
    sidebar.attach();
    QDir().mkpath(tree.path("p/.cache"));
    sidebar.model().setEntries({folderRow(p + "/a"), folderRow(p + "/.cache")}, p, false);
    SidebarLayoutTransition &t = sidebar.navigator->layoutTransition();
    // A file directly in the root needs no folder opened for it, so there is nothing to reveal.
    EXPECT_FALSE(t.canRevealInTree(p + "/x.md"));
    EXPECT_TRUE(t.canRevealInTree(p + "/a/b/deep.md"));
    // The hidden name here is the file's own. That does not count against it; only a hidden folder
    // on the way does, as the next check shows for .cache, even though .cache has a row.
    EXPECT_TRUE(t.canRevealInTree(p + "/a/.env"));
    EXPECT_FALSE(t.canRevealInTree(p + "/.cache/h.md"));
    EXPECT_FALSE(t.canRevealInTree(p + "/c/c1.md")) << "first level not listed";
    sidebar.model().display().apply(SidebarDisplayChange::toggleHiddenFiles());
    EXPECT_TRUE(t.canRevealInTree(p + "/.cache/h.md"));
    sidebar.model().display().apply(SidebarDisplayChange::toggleLayoutMode());
    EXPECT_FALSE(t.canRevealInTree(p + "/a/b/deep.md"));
}

TEST(SidebarNavigator, RootWideningAndTheHomeLimit)
{
    SampleTree tree;
    QDir().mkpath(tree.path("ann/a/b/c"));
    QDir().mkpath(tree.path("annex"));
    Sidebar sidebar(tree.path("ann/a/b/c"), tree.path("ann"));
    SidebarNavigator &nav = *sidebar.navigator;
    // Moving up to a folder above the root widens the root to it. The moves after this, down to
    // ann/a/b and sideways to q, leave the root at ann/a, which the second check confirms.
    nav.moveCurrentDirectory(tree.path("ann/a"));
    EXPECT_EQ(sidebar.model().rootDirectory(), tree.path("ann/a"));
    nav.moveCurrentDirectory(tree.path("ann/a/b"));
    nav.moveCurrentDirectory(tree.path("q"));
    EXPECT_EQ(sidebar.model().rootDirectory(), tree.path("ann/a"));

    QStringList presented;
    const auto present = [&](const QString &f) { presented.append(f); };
    nav.moveCurrentDirectory(tree.path("ann/a/b"));
    nav.navigateToFolder(tree.path("ann"), present);
    EXPECT_TRUE(presented.isEmpty()) << "no window attached";
    sidebar.attach();
    // The home folder here is ann, and annex merely begins with the same letters. Comparing plain
    // text prefixes would count it as inside home, so the check has to respect whole path
    // components.
    nav.navigateToFolder(tree.path("annex"), present);
    EXPECT_TRUE(presented.isEmpty()) << "from inside home, never out of it";
    // Sets a selection that would still have a row in the new folder, since ann contains a. It
    // being empty afterwards shows that the navigation clears it, not the lack of a matching row.
    sidebar.model().setSelection(tree.path("ann/a"));
    nav.navigateToFolder(tree.path("ann"), present);
    EXPECT_EQ(presented, QStringList({tree.path("ann")}));
    EXPECT_EQ(sidebar.model().currentDirectory(), tree.path("ann"));
    EXPECT_FALSE(sidebar.model().selection());
    EXPECT_EQ(sidebar.navigator->historyController().history().entries().size(), 1);
    sidebar.finishListing();
    EXPECT_EQ(sidebar.rows(), QStringList({"a"}));
    EXPECT_FALSE(sidebar.model().selection()) << "folder navigation selects nothing";
}

// A repository outside home (/srv, /mnt): the way up goes to the root.
TEST(SidebarNavigator, OutsideHomeTheWayUpEndsAtTheRoot)
{
    SampleTree tree;
    QDir().mkpath(tree.path("srv/repo/docs"));
    QDir().mkpath(tree.path("ann"));
    Sidebar sidebar(tree.path("srv/repo/docs"), tree.path("ann"));
    sidebar.attach();
    QStringList presented;
    const auto present = [&](const QString &f) { presented.append(f); };
    sidebar.navigator->navigateToFolder(tree.path("srv/repo"), present);
    ASSERT_EQ(presented, QStringList({tree.path("srv/repo")}));
    EXPECT_EQ(sidebar.model().currentDirectory(), tree.path("srv/repo"));
    EXPECT_EQ(sidebar.model().rootDirectory(), tree.path("srv/repo")) << "the tree widens with the way up";
    // The sidebar now stands in srv/repo, outside the home folder ann, so the limit that refused
    // annex from inside home does not apply and even the file system root is presented.
    sidebar.navigator->navigateToFolder(QStringLiteral("/"), present);
    EXPECT_EQ(presented.last(), QStringLiteral("/"));
}

TEST(SidebarNavigator, FollowsFileSwitches)
{
    SampleTree tree;
    const QString p = tree.path("p");
    // Home is the root of the file system here, so each folder of the sample tree lies inside it
    // and the home limit plays no part in the moves below.
    Sidebar sidebar(p, "/");
    sidebar.attach();
    SidebarNavigator &nav = *sidebar.navigator;
    sidebar.navigator->listing().refreshFileList();
    sidebar.finishListing();

    // Another file of the same folder: no move, no listing.
    sidebar.host.currentFile = p + "/y.md";
    nav.syncAfterSwitch(p + "/y.md");
    EXPECT_EQ(sidebar.lister.calls.size(), 1u);
    EXPECT_EQ(sidebar.model().selection(), p + "/y.md");
    EXPECT_EQ(nav.historyController().history().entries().size(), 1);

    // A file in another folder (drill-down): move, list, select once listed.
    sidebar.host.currentFile = tree.path("q/q1.md");
    nav.syncAfterSwitch(tree.path("q/q1.md"));
    EXPECT_EQ(sidebar.model().currentDirectory(), tree.path("q"));
    // The file is selected before q has been listed, so the window's file is marked from the
    // start. The history gains an entry for it, whereas the switch within p left it at one.
    EXPECT_EQ(sidebar.model().selection(), tree.path("q/q1.md"));
    sidebar.finishListing(1);
    EXPECT_EQ(sidebar.rows(), QStringList({"q1.md"}));
    EXPECT_EQ(nav.historyController().history().entries().size(), 2);

    // A refused switch puts the selection back to what the window shows.
    sidebar.model().setSelection(tree.path("q/elsewhere.md"));
    SidebarPostSwitchSync::restoreSelection(nav);
    EXPECT_EQ(sidebar.model().selection(), tree.path("q/q1.md"));
    // The folder shown is the one being listed, which has no row of its own, so nothing can be
    // selected. The folder q/sub in the next step lies inside it and is selected like a file.
    sidebar.host.target = PreviewTarget::folder(tree.path("q"));
    SidebarPostSwitchSync::restoreSelection(nav);
    EXPECT_FALSE(sidebar.model().selection());
    sidebar.host.target = PreviewTarget::folder(tree.path("q/sub"));
    SidebarPostSwitchSync::restoreSelection(nav);
    EXPECT_EQ(sidebar.model().selection(), tree.path("q/sub"));
}

TEST(SidebarNavigator, TreeSwitchOpensDownToTheFileAndMovesForgetTheTree)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, "/", treeLayout());
    sidebar.attach();
    SidebarNavigator &nav = *sidebar.navigator;
    nav.tree().applyRows(listingOf(p), p);
    // The host is told of the file before the sync, as the window is what a finished listing asks
    // for the file to select.
    sidebar.host.currentFile = p + "/a/b/deep.md";
    nav.syncAfterSwitch(p + "/a/b/deep.md");
    // In the tree layout a file deeper down does not move the sidebar. The root stays p, and the
    // folders a and b are opened instead until deep.md has a row.
    EXPECT_EQ(sidebar.model().currentDirectory(), p);
    ASSERT_FALSE(sidebar.lister.calls.empty());
    sidebar.finishListing(sidebar.lister.calls.size() - 1);
    sidebar.finishChildren();
    EXPECT_TRUE(sidebar.rows().contains("deep.md"));
    EXPECT_EQ(sidebar.model().selection(), p + "/a/b/deep.md");

    nav.moveCurrentDirectory(tree.path("q"));
    EXPECT_TRUE(nav.tree().expansion().expandedKeys().isEmpty());
}

TEST(SidebarHistoryController, StepsUndoAndPresentations)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, "/");
    sidebar.attach();
    SidebarNavigator &nav = *sidebar.navigator;
    SidebarHistoryController &history = nav.historyController();
    sidebar.host.currentFile = p + "/x.md";
    history.record();
    // Recording the same place twice keeps a single entry, but the host is told both times, hence
    // two history changes for one entry.
    history.record();
    EXPECT_EQ(history.history().entries().size(), 1);
    EXPECT_EQ(sidebar.host.historyChanges, 2);

    sidebar.host.currentFile = p + "/y.md";
    history.record();
    sidebar.host.target = PreviewTarget::folder(p + "/a");
    history.record();
    sidebar.host.target = PreviewTarget::folder(p);
    history.record();
    // The entries are now x.md, y.md, the listing of p/a and the listing of p, at indexes 0 to 3,
    // with the last one current. The steps below count back from there.
    ASSERT_EQ(history.history().entries().size(), 4);
    EXPECT_FALSE(history.history().entries()[3].presentation.path()) << "its own folder";

    QList<PreviewTarget> presented;
    const auto present = [&](const PreviewTarget &t) { presented.append(t); };
    history.navigate(-1, present); // to the listing of p/a
    EXPECT_EQ(presented.back(), PreviewTarget::folder(p + "/a"));
    // Going to the listing of p/a selects that folder's row in p, because the sidebar itself stays
    // in p while the window shows the folder.
    EXPECT_EQ(sidebar.model().selection(), p + "/a");
    history.navigate(-1, present); // to y.md
    EXPECT_EQ(presented.back(), PreviewTarget::file());
    // The host's currentFile is still y.md, as only its target was changed for the folder entries.
    // Stepping to y.md therefore just presents the file and asks for no switch.
    EXPECT_TRUE(sidebar.host.switches.isEmpty()) << "y.md is shown already";

    // A step to a file that is gone is undone.
    sidebar.host.missing.insert(pathKey(p + "/x.md"));
    const int index = history.history().currentIndex();
    const int changes = sidebar.host.historyChanges;
    // Tries to go from index 1 to 0, but x.md is marked missing, so the index must return to 1.
    // The host hears of one change in total, not of one for the step and another for taking it
    // back.
    history.navigate(-1, present);
    EXPECT_EQ(history.history().currentIndex(), index);
    EXPECT_EQ(sidebar.host.historyChanges, changes + 1);
    // Five steps back from index 1 would end at -4. A step outside the list is ignored and the
    // index stays where it is.
    history.navigate(-5, present);
    EXPECT_EQ(history.history().currentIndex(), index);

    // Stepping back then opening a folder drops the forward entries.
    sidebar.host.missing.clear();
    history.navigate(-1, present);
    // x.md appears twice: once from the attempt that failed while the file was missing, and once
    // from this step, which succeeds.
    EXPECT_EQ(sidebar.host.switches, QStringList({p + "/x.md", p + "/x.md"}));
    nav.navigateToFolder(p + "/c", [](const QString &) {});
    // Before this the history stood at index 0 of four entries. Opening p/c drops y.md and the two
    // folder entries ahead of it and adds its own, leaving x.md and p/c.
    EXPECT_EQ(history.history().entries().size(), 2);
    EXPECT_EQ(history.history().currentIndex(), 1) << "nothing ahead";
}

TEST(SidebarInheritance, SeedsAndTheirRefusals)
{
    SampleTree tree;
    const QString p = tree.path("p");
    // A small window that offers its sidebar for inheritance. It needs only to return the
    // navigator it was given, and it reports no saved collapsed state.
    struct Source final : QObject, SidebarInheritanceSource {
        SidebarNavigator *sidebar = nullptr;
        SidebarNavigator *inheritableSidebar() const override { return sidebar; }
        std::optional<bool> resolvedSidebarCollapsed() const override { return std::nullopt; }
    };
    Sidebar source(p, "/", treeLayout());
    source.attach();
    Source window;
    window.sidebar = source.navigator.get();
    EXPECT_FALSE(SidebarInheritance::listingSeed(&window)) << "never listed";
    EXPECT_FALSE(SidebarInheritance::listingSeed(nullptr));
    EXPECT_EQ(SidebarInheritance::currentDirectory(&window), p);

    source.navigator->tree().applyRows(listingOf(p), p);
    // Opens a by hand so that the source has something to pass on besides its rows. The expansion
    // is fetched apart from the listing seed, and a new window gets both through attach().
    source.navigator->tree().expand(FileListEntry::make(p + "/a", FileListEntry::Kind::folder));
    source.finishChildren();
    const auto seed = SidebarInheritance::listingSeed(&window);
    ASSERT_TRUE(seed);
    const auto expanded = SidebarInheritance::expandedFolders(&window);
    EXPECT_EQ(expanded.keys(), QStringList({p + "/a"}));

    // A new tree window on the same folder shows the rows and expansion at once.
    Sidebar same(p, "/", treeLayout());
    same.attach(seed, expanded);
    same.finishChildren();
    EXPECT_TRUE(same.rows().contains("a1.md"));
    // One that hides what the source showed refuses it, expansion and all.
    SidebarDisplaySettings hidden = treeLayout();
    hidden.showHiddenFiles = true;
    Sidebar other(p, "/", hidden);
    other.attach(seed, expanded);
    EXPECT_FALSE(other.model().hasLoadedEntries());
    EXPECT_TRUE(other.children.calls.empty());

    // Picking a file in a blank tab keeps its place only when reachable.
    EXPECT_EQ(SidebarInheritance::position(source.navigator.get(), p + "/a/a1.md", seed), (SidebarPosition{p, p}));
    EXPECT_FALSE(SidebarInheritance::position(source.navigator.get(), p + "/c/c1.md", seed));
    source.navigator->moveCurrentDirectory(tree.path("q"));
    // After the move to q the source no longer shows p, so a file of p has no place to keep, even
    // though the seed still holds the rows of p.
    EXPECT_FALSE(SidebarInheritance::position(source.navigator.get(), p + "/x.md", seed));
    EXPECT_FALSE(SidebarInheritance::Seed::none().listing);
}

TEST(SidebarGitStatusCoordinator, ClosingAfterEveryReadFinishedIsHarmless)
{
    SampleTree tree;
    const QString p = tree.path("p");
    Sidebar sidebar(p, "/");
    sidebar.attach();
    sidebar.model().setEntries({}, p, false);
    sidebar.navigator->listing().refreshFileList();
    sidebar.finishListing();
    sidebar.git->statusCalls.back()->result.finish(resultFor(p));
    sidebar.git->rootCalls.back()->result.finish(GitRootLookup::found(p));
    sidebar.navigator->gitStatus().refresh(GitStatusRefreshPolicy::always);
    sidebar.git->statusCalls.back()->result.finish(resultFor(p, {{p + "/x.md", modified()}}));
    // No read is open by now, so the cancel has nothing to stop. It must cope with futures that
    // are already finished and leave the status they delivered in the model.
    sidebar.navigator->cancelPendingWork();
    EXPECT_TRUE(sidebar.model().gitStatus());
}
