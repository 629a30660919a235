/*
 * Drives the sidebar's moving parts by hand, with no window: folder expansion, the rows built from
 * it, the list model, table focus, and the folder listing that may borrow the sidebar's rows. Much
 * of it concerns results that arrive late or out of order. Expansion hands out a token per load
 * and accepts a result only with the current token; the model orders git statuses by sequence
 * number and holds one back until its folder is listed. Rows flow from a directory listing plus
 * the expansion's material through the row builder. Metadata for files is loaded separately, from
 * their paths.
 */
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Foundation/FileNameCoding.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/FolderListingSource.h"
#include "tandro/Sidebar/SidebarExpansion.h"

#include <QMimeDatabase>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tandro;
using namespace tandro::test;

TEST(SidebarExpansion, TokensDropLateResults)
{
    SidebarExpansion expansion;
    // A token means the caller must now load the folder; no token means there is nothing to start,
    // because a load is running or has finished.
    const auto first = expansion.beginExpanding("/r/a", "/r/a");
    ASSERT_TRUE(first);
    EXPECT_FALSE(expansion.beginExpanding("/r/a", "/r/a")); // loading
    expansion.collapse("/r/a");
    // Collapsing withdrew the token, so the late result is refused and must not bring the folder
    // back as expanded.
    EXPECT_FALSE(expansion.apply(std::vector<FileListEntry>{}, *first));
    EXPECT_FALSE(expansion.expandedKeys().contains("/r/a"));
    const auto second = expansion.beginExpanding("/r/a", "/r/a");
    // The generation grows with each expansion of the same folder. Without that, the first load's
    // result would pass for the second's.
    EXPECT_GT(second->generation, first->generation);
    EXPECT_FALSE(expansion.apply(std::vector<FileListEntry>{}, *first));
    // No value stands for a listing that failed. It is still accepted, since the token is current,
    // and the folder leaves the loading state.
    EXPECT_TRUE(expansion.apply(std::nullopt, *second)); // failed
    EXPECT_FALSE(expansion.beginExpanding("/r/x", "/r/x") == std::nullopt);
    const auto retry = expansion.beginExpanding("/r/a", "/r/a"); // a failure retries
    ASSERT_TRUE(retry);
    EXPECT_TRUE(expansion.apply(std::vector<FileListEntry>{fileRow("/r/a/1.md")}, *retry));
    EXPECT_FALSE(expansion.beginExpanding("/r/a", "/r/a")); // loaded

    // Collapsing takes the folders below along, not /r/ab.
    for (const char *key : {"/r/a/b", "/r/a/b/c", "/r/ab"})
        expansion.beginExpanding(key, key);
    // The match is on whole path components: /r/a, /r/a/b and /r/a/b/c go, while /r/ab merely
    // shares the leading characters. /r/x remains from its expansion above.
    expansion.collapse("/r/a");
    EXPECT_EQ(expansion.expandedKeys(), (QSet<QString>{"/r/x", "/r/ab"}));

    // Reloading makes every running load stale and hands out fresh tokens.
    SidebarExpansion empty;
    EXPECT_TRUE(empty.invalidateChildren().empty());
    const auto x = *expansion.beginExpanding("/r/y", "/r/y");
    const auto tokens = expansion.invalidateChildren();
    // One token for each folder still expanded: /r/x, /r/ab and /r/y. The token taken for /r/y
    // just before is stale from here on.
    EXPECT_EQ(tokens.size(), 3u);
    EXPECT_FALSE(expansion.apply(std::vector<FileListEntry>{}, x));

    expansion.snapshotRoot = "/r";
    // Unlike invalidateChildren, this forgets the folders altogether and clears the snapshot root.
    // That is why /r/y, which was loading a moment ago, can be expanded afresh, and why the tokens
    // from the reload no longer count.
    expansion.invalidateAll();
    const auto again = *expansion.beginExpanding("/r/y", "/r/y");
    EXPECT_FALSE(expansion.apply(std::vector<FileListEntry>{}, tokens.front()));
    EXPECT_FALSE(expansion.snapshotRoot);
    EXPECT_TRUE(expansion.apply(std::vector<FileListEntry>{}, again));
}

TEST(SidebarRowBuilder, DisclosureDepthAndCycleGuard)
{
    SampleTree tree;
    const QString p = tree.path("p");
    // p/a/loop points back at p/a: the tree must end there.
    QFile::link(tree.path("p/a"), tree.path("p/a/b/loop"));
    const auto listed = *DirectoryLister::childEntries(p, SortOrder::foldersFirst, false);
    SidebarExpansion expansion;
    // All three folders are expanded, but p/c never receives its result and so stays in the
    // loading state. Keys are made with pathKey, the form in which the builder looks folders up.
    for (const QString relative : {"p/a", "p/a/b", "p/c"}) {
        const QString folder = tree.path(relative);
        const auto token = expansion.beginExpanding(pathKey(folder), folder);
        if (relative != "p/c")
            expansion.apply(DirectoryLister::childEntries(folder, SortOrder::foldersFirst, false), *token);
    }
    // A folder added on disk under p/c must not show up: rows come from the listing and the
    // expansion's material, not from the disk.
    QDir().mkpath(tree.path("p/c/empty"));
    const std::vector<FileListEntry> rows = SidebarRowBuilder::rows(listed, expansion.material(), true);
    QStringList shape;
    for (const FileListEntry &row : rows) {
        QString state = "file";
        if (row.disclosure) {
            switch (row.disclosure->kind()) {
            case SidebarDisclosureState::Case::collapsed:
                state = "collapsed";
                break;
            case SidebarDisclosureState::Case::loadingChildren:
                state = "loading";
                break;
            case SidebarDisclosureState::Case::expanded:
                state = "expanded";
                break;
            case SidebarDisclosureState::Case::expandedEmpty:
                state = "empty";
                break;
            case SidebarDisclosureState::Case::expandedFailed:
                state = "failed";
                break;
            }
        } else if (row.isFolder()) {
            state = "plain";
        }
        // One dot per depth level, then name and state, so "..loop:plain" is a folder at depth 2
        // without disclosure.
        shape.append(QString("%1%2:%3").arg(QString(row.depth, '.'), row.name(), state));
    }
    // Children follow their folder directly, one level deeper. Both loop and link-to-a lead to
    // p/a, which is already expanded; they stay plain, so its children appear once and the
    // recursion ends.
    EXPECT_EQ(shape, QStringList({"a:expanded", ".b:expanded", "..loop:plain", "..deep.md:file", ".a1.md:file",
                                  "c:loading", "link-to-a:plain", "dangling:file", "x.md:file", "y.md:file"}));

    const auto flat = SidebarRowBuilder::rows(listed, expansion.material(), false);
    // Without disclosure the expanded children are still inserted: .b, ..loop, ..deep.md and
    // .a1.md add 4 rows to the 6 listed. Only the disclosure states are dropped.
    EXPECT_EQ(flat.size(), listed.size() + 4);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](const FileListEntry &e) { return !e.disclosure; }));
    // With no expansion material the builder returns the listing as it is, which is what
    // drill-down mode shows.
    const auto drillDown = SidebarRowBuilder::rows(listed, {}, false);
    EXPECT_EQ(drillDown, listed);

    SidebarExpansion emptyChildren;
    const auto token = emptyChildren.beginExpanding(pathKey(tree.path("q")), tree.path("q"));
    emptyChildren.apply(std::vector<FileListEntry>{}, *token);
    const auto single = SidebarRowBuilder::rows({folderRow(tree.path("q"))}, emptyChildren.material(), true);
    // A folder loaded with no children gets its own state, distinct from expanded and from failed.
    EXPECT_EQ(single.front().disclosure, SidebarDisclosureState::expandedEmpty(false));
}

TEST(FileListModel, GitStatusGateOrdersAndParks)
{
    FileListModel model("/o", {}, std::nullopt, SidebarDisplaySettings{});
    model.setEntries({fileRow("/o/1.md")}, "/o", false);
    int calls = 0;
    QObject::connect(&model, &FileListModel::gitStatusChanged, [&calls] { ++calls; });
    // The repository root serves as a label here: it shows which status the model holds,
    // independently of the folder and sequence passed beside it.
    const auto status = [](const QString &root) {
        GitStatusResult result;
        result.repositoryRoot = root;
        result.statuses.insert(root + "/1.md", modified());
        return SidebarGitStatus::make(result);
    };
    EXPECT_TRUE(model.applyGitStatus(status("/o"), "/o", 1));
    EXPECT_TRUE(model.applyGitStatus(status("/o2"), "/o", 3));
    // Sequence 2 arrives after 3 was applied, so it is dropped and /o2 stays. Gaps are fine; only
    // going backwards is refused.
    EXPECT_FALSE(model.applyGitStatus(status("/o"), "/o", 2));
    EXPECT_EQ(model.gitStatus()->repositoryRootKey, "/o2");
    EXPECT_FALSE(model.applyGitStatus(status("/o"), "/o", 0));
    // The gate's counter alone decides: raised to 7 by hand, it makes 6 too old although no status
    // 7 was ever applied.
    model.gitStatusGate().appliedSequence = 7;
    EXPECT_FALSE(model.applyGitStatus(status("/o"), "/o", 6));

    // A status for another folder waits for that folder's rows.
    EXPECT_TRUE(model.applyGitStatus(status("/p"), "/p", 8));
    EXPECT_EQ(model.gitStatus()->repositoryRootKey, "/o2");
    model.setEntries({fileRow("/q/1.md")}, "/q", false);
    EXPECT_EQ(model.gitStatus()->repositoryRootKey, "/o2");
    model.setEntries({fileRow("/p/1.md")}, "/p", false);
    EXPECT_EQ(model.gitStatus()->repositoryRootKey, "/p");

    // A newer status for the listed folder replaces a parked one.
    EXPECT_TRUE(model.applyGitStatus(status("/z"), "/z", 9));
    // Sequence 10 discards the parked 9, so listing /z afterwards finds nothing waiting and /p
    // stays in place.
    EXPECT_TRUE(model.applyGitStatus(status("/p"), "/p", 10));
    model.setEntries({fileRow("/z/1.md")}, "/z", false);
    EXPECT_EQ(model.gitStatus()->repositoryRootKey, "/p");

    // An absent status clears once; an equal one changes nothing.
    model.setEntries({fileRow("/p/1.md")}, "/p", false);
    // Counted only now, after the rows were set again, so that signals from the steps above don't
    // blur the check. Sequence 11 clears the status and notifies; 12 is accepted but finds it
    // already absent.
    const int before = calls;
    EXPECT_TRUE(model.applyGitStatus(std::nullopt, "/p", 11));
    EXPECT_TRUE(model.applyGitStatus(std::nullopt, "/p", 12));
    EXPECT_FALSE(model.gitStatus());
    EXPECT_EQ(calls, before + 1);
}

TEST(FileListModel, SelectionReachabilityAndCopyPaths)
{
    SampleTree tree;
    QFile::link(tree.path("p"), tree.path("plink"));
    FileListModel model(tree.path("p"), {fileRow(tree.path("p/x.md"))}, std::nullopt, SidebarDisplaySettings{});
    // Rows given to the constructor are provisional. Only setEntries marks the entries as loaded,
    // even when it delivers the same rows.
    EXPECT_FALSE(model.hasLoadedEntries());
    QSignalSpy loaded(&model, &FileListModel::hasLoadedEntriesChanged);
    model.setEntries({fileRow(tree.path("p/x.md"))}, tree.path("p"), false);
    EXPECT_TRUE(model.hasLoadedEntries());
    EXPECT_EQ(loaded.count(), 1);

    // The selection drops the "." component but keeps the path through the link, while its key
    // resolves the link to p/x.md. Rows are matched by key, so either spelling finds the same
    // file.
    model.setSelection(tree.path("plink/./x.md"));
    EXPECT_EQ(model.selection(), tree.path("plink/x.md"));
    EXPECT_EQ(model.selectionPathKey(), tree.path("p/x.md"));

    model.setEntries({folderRow(tree.path("p/a"), 0, SidebarDisclosureState::expanded()),
                      folderRow(tree.path("p/a/b"), 1, SidebarDisclosureState::expanded()),
                      fileRow(tree.path("p/a/b/deep.md"), 2)},
                     tree.path("p"), false);
    // .env has no row, yet it lies directly in the listed folder and so counts as reachable.
    // deep.md is reached through two expanded folders; c1.md is not, because p/c isn't expanded in
    // these rows.
    EXPECT_TRUE(model.isReachableInCurrentListing(tree.path("p/.env")));
    EXPECT_TRUE(model.isReachableInCurrentListing(tree.path("p/a/b/deep.md")));
    EXPECT_FALSE(model.isReachableInCurrentListing(tree.path("p/c/c1.md")));

    // With no base directory the path is relative to the listed folder p. Once p/a is the base,
    // the same file becomes b/deep.md.
    EXPECT_EQ(model.relativePathForCopy(tree.path("p/a/b/deep.md")), "a/b/deep.md");
    model.setBaseDirectory(BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, tree.path("p/a")});
    EXPECT_EQ(model.relativePathForCopy(tree.path("p/a/b/deep.md")), "b/deep.md");
}

namespace {

// Records what the focuser asks of a table instead of acting on it. It is both a QObject and a
// SidebarTable because setTable takes the same object in both roles.
struct RecordingTable final : QObject, SidebarTable {
    bool isInWindow() const override { return inWindow; }
    void takeKeyboardFocus() override { ++focused; }
    void scrollToRow(qsizetype row) override { scrolled.push_back(row); }
    bool inWindow = true;
    int focused = 0;
    std::vector<qsizetype> scrolled;
};

} // namespace

TEST(SidebarTableFocuser, PendingFocusAndScroll)
{
    FileListModel model("/o", {}, std::nullopt, SidebarDisplaySettings{});
    model.tableFocuser().requestFocus();
    EXPECT_TRUE(model.tableFocuser().isFocusPending());
    RecordingTable table;
    // Attaching a table that is in a window honours the pending request at once, without a turn of
    // the main loop, and clears it.
    model.tableFocuser().setTable(&table, &table);
    EXPECT_EQ(table.focused, 1);
    EXPECT_FALSE(model.tableFocuser().isFocusPending());

    // Selecting a row not listed yet scrolls once its row arrives.
    model.setSelection(QString("/o/2.md"));
    // Scrolling is deferred to the main loop, so each check drains it first; otherwise an empty
    // list would prove nothing.
    drainMainLoop();
    EXPECT_TRUE(table.scrolled.empty());
    model.setEntries({fileRow("/o/1.md"), fileRow("/o/2.md")}, "/o", false);
    drainMainLoop();
    // /o/2.md is the second row, hence index 1, and it is scrolled to once. Clearing the selection
    // must not scroll again.
    EXPECT_EQ(table.scrolled, std::vector<qsizetype>{1});
    model.setSelection(std::nullopt);
    drainMainLoop();
    EXPECT_EQ(table.scrolled.size(), 1u);
}

TEST(FolderListingSource, SharesTheSidebarsRowsOnlyForItsOwnLoadedFolder)
{
    SampleTree tree;
    QFile::link(tree.path("p"), tree.path("plink"));
    const QString p = tree.path("p");
    const std::vector<FileListEntry> rows{folderRow(p + "/a", 0), fileRow(p + "/a/a1.md", 1), fileRow(p + "/x.md")};
    int calls = 0;
    // Counts its calls because filtering should run only when the rows are really going to be
    // shared.
    const auto filtered = [&] {
        ++calls;
        return rows;
    };
    using R = FolderListingSourceResolver::Listing;
    struct Case {
        const char *name;
        QString folder;
        R listing;
        std::optional<FolderListingSource> expected; // none: shared rows
    };
    // There are three outcomes. A folder that isn't the sidebar's lists itself. For the sidebar's
    // own folder, rows that aren't ready mean listing itself while the changed-files filter is
    // off, but waiting with no shared rows while it is on. Ready rows are shared, also when the
    // folder is reached through a link.
    const std::vector<Case> cases{
        {"another folder", tree.path("p/a"), R{p, p, true, true, false}, FolderListingSource::ownListing()},
        {"not loaded, changed off", p, R{p, p, false, false, false}, FolderListingSource::ownListing()},
        {"still the previous folder, changed on", p, R{p, tree.path("q"), true, true, false},
         FolderListingSource::shared(std::nullopt)},
        {"through a link", tree.path("plink"), R{p, p, true, false, false}, std::nullopt},
    };
    for (const Case &c : cases) {
        calls = 0;
        const FolderListingSource source = FolderListingSourceResolver::resolve(c.folder, c.listing, filtered);
        if (c.expected) {
            EXPECT_EQ(source, *c.expected) << c.name;
            EXPECT_EQ(calls, 0) << c.name;
        } else {
            ASSERT_TRUE(source.sharedListing()) << c.name;
            // a1.md has depth 1, belonging to an expanded subfolder, so it is left out of the
            // shared rows.
            EXPECT_EQ(names(source.sharedListing()->entries), QStringList({"a", "x.md"})) << c.name;
            EXPECT_EQ(calls, 1);
        }
    }
    // Equal when the urls are, in order; depth and disclosure do not count.
    FileListEntry deeper = rows[0];
    deeper.depth = 3;
    EXPECT_EQ(FolderListingSource::shared(SharedFolderListing{{rows[0], rows[2]}, false}),
              FolderListingSource::shared(SharedFolderListing{{deeper, rows[2]}, false}));
    EXPECT_NE(FolderListingSource::shared(SharedFolderListing{{rows[0], rows[2]}, false}),
              FolderListingSource::shared(SharedFolderListing{{rows[2], rows[0]}, false}));
    // Waiting for shared rows is not the same as listing the folder oneself, although neither
    // carries any rows.
    EXPECT_NE(FolderListingSource::shared(std::nullopt), FolderListingSource::ownListing());
}

TEST(FolderListingMetadata, EachFileHasItsOwnKindSizeAndDate)
{
    SampleTree tree;
    QDir().mkpath(tree.path("m/dotted.dir"));
    for (const char *name : {"one.MD", "two.md", "three.Md", "noext", "dotted.dir/inner"})
        tree.touch(QString("m/") + name);
    QFile readme(tree.path("m/two.md"));
    readme.open(QIODevice::WriteOnly);
    readme.write("hello");
    // Closing flushes the buffered bytes; the size of 5 checked below depends on it.
    readme.close();
    const auto details =
        FolderListingMetadata::loadBlocking({tree.path("m/one.MD"), tree.path("m/two.md"), tree.path("m/three.Md"),
                                             tree.path("m/noext"), tree.path("m/dotted.dir"), tree.path("m/gone.md")});
    // Six paths are asked for and five answered: a path that doesn't exist gets no entry rather
    // than an empty one.
    EXPECT_EQ(details.size(), 5);
    EXPECT_FALSE(details.contains(tree.path("m/gone.md")));
    // The case of the extension must not matter: .MD, .md and .Md name one kind.
    EXPECT_EQ(details.value(tree.path("m/two.md")).kind, details.value(tree.path("m/one.MD")).kind);
    EXPECT_EQ(details.value(tree.path("m/three.Md")).kind, details.value(tree.path("m/one.MD")).kind);
    EXPECT_EQ(details.value(tree.path("m/two.md")).size, 5);
    // A folder has a date but no size, even when its name looks like a file with an extension.
    EXPECT_FALSE(details.value(tree.path("m/dotted.dir")).size);
    EXPECT_TRUE(details.value(tree.path("m/dotted.dir")).modified);
    EXPECT_TRUE(FolderListingMetadata::loadBlocking({}).isEmpty());

    // One extension, two kinds: a well-known name is not the kind of every
    // file that shares its extension, whichever comes first.
    tree.touch("m/CMakeLists.txt");
    tree.touch("m/notes.txt");
    const QMimeDatabase mimes;
    const QString cmakeKind = mimes.mimeTypeForFile(tree.path("m/CMakeLists.txt")).comment();
    const QString textKind = mimes.mimeTypeForFile(tree.path("m/notes.txt")).comment();
    ASSERT_NE(cmakeKind, textKind) << "the shared MIME database knows CMakeLists.txt";
    // Both orders are needed: a kind remembered per extension would be right for the first file
    // and wrong for the second, and one order alone could hide that.
    for (const QStringList &order :
         {QStringList{"m/CMakeLists.txt", "m/notes.txt"}, QStringList{"m/notes.txt", "m/CMakeLists.txt"}}) {
        const auto kinds = FolderListingMetadata::loadBlocking({tree.path(order[0]), tree.path(order[1])});
        EXPECT_EQ(kinds.value(tree.path("m/CMakeLists.txt")).kind, cmakeKind);
        EXPECT_EQ(kinds.value(tree.path("m/notes.txt")).kind, textKind);
    }

    // A name that is not UTF-8 has its size, date and kind too (the listing
    // showed none: Qt looked for another name).
    const QByteArray bytes = encodeFileName(tree.path("m")) + "/bad\xffname.md";
    // Created with POSIX calls so the raw bytes reach the file system without passing through a
    // QString.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    const QString odd = decodeFileName(bytes);
    const auto oddDetails = FolderListingMetadata::loadBlocking({odd});
    // The result is keyed by the decoded path exactly as passed in, so decoding must keep enough
    // to find the same file again.
    ASSERT_TRUE(oddDetails.contains(odd));
    EXPECT_EQ(oddDetails.value(odd).size, 3);
    EXPECT_TRUE(oddDetails.value(odd).modified);
    EXPECT_EQ(oddDetails.value(odd).kind, details.value(tree.path("m/one.MD")).kind);
}
