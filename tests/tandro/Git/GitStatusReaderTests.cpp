/*
 * Checks the status reader against git itself, mostly by building scratch repositories, changing
 * them and comparing the reader's statuses with expected ones or with git's own porcelain report.
 * Whole reads come first, with and without remembered hashes. Then files read alone are laid over
 * an earlier whole read and must give what a second whole read gives. Statuses are keyed by path
 * with symbolic links resolved, so expected keys go through pathKey as well. Several tests stamp
 * the git folder before and after a read, because a read must leave it as it was.
 */
#include "tests/tandro/Git/GitStatusScenarios.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "tandro/Git/GitStatusReader.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tandro;
using tandro::test::commitAll;
using tandro::test::GitScratch;
using tandro::test::setModificationTime;
using Change = GitFileStatus::Change;

namespace tandro {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// GitFileStatus; in another one, failures would print in a fallback form. The text is the index
// letter, the working tree letter, a "?" if untracked, then the branch letter, with "." for no
// change. A file edited in the working tree and added on the branch prints ".MA", an untracked one
// "..?.".
void PrintTo(const GitFileStatus &status, std::ostream *out)
{
    const auto letter = [](std::optional<GitFileStatus::Change> change) {
        return change ? GitFileStatus::rawValue(*change) : QChar('.');
    };
    *out << letter(status.indexChange).toLatin1() << letter(status.worktreeChange).toLatin1()
         << (status.isUntracked ? "?" : "") << letter(status.branchChange).toLatin1();
}
} // namespace tandro

namespace {

// The default argument is evaluated on each call, so two readers made without an argument share no
// remembered hashes. Passing nullptr gives a reader that has no cache at all, which serves as the
// yardstick where remembered hashes are tested.
GitStatusReader makeReader(std::shared_ptr<GitStatHashCache> cache = std::make_shared<GitStatHashCache>())
{
    auto reader = std::make_shared<DefaultFileReader>();
    return GitStatusReader(std::make_shared<GitRepository>(reader), std::make_shared<GitComparisonBaseResolver>(),
                           reader, std::move(cache));
}

// The values are passed on by position, so their order here must stay that of the members of
// GitFileStatus: index, working tree, untracked, branch.
GitFileStatus status(std::optional<Change> index, std::optional<Change> worktree, bool untracked = false,
                     std::optional<Change> branch = std::nullopt)
{
    return GitFileStatus{index, worktree, untracked, branch};
}

// What the reader should make of git's own report in its normal untracked
// mode (an untracked folder is one entry): each line's two status letters,
// keyed by the symbolic-link-resolved path. Where a changed link resolves to
// a file with an entry of its own, the file's own entry stands.
QHash<QString, GitFileStatus> statusesFromGit(const QString &root, const QByteArray &output)
{
    QHash<QString, GitFileStatus> statuses;
    QSet<QString> ownEntries;
    // With -z each record ends in a NUL and paths come unquoted. The split therefore leaves an
    // empty last field, which the loop skips.
    QByteArrayList fields = output.split('\0');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QByteArray &line = fields[i];
        if (line.isEmpty())
            continue;
        GitFileStatus status;
        QByteArray path;
        // Steps over a fixed number of spaces and takes the rest of the line, so a path that holds
        // spaces itself stays whole. Splitting at every space would cut "with space [1].md" into
        // three.
        const auto lastFieldAfter = [&](int spaces) {
            qsizetype at = -1;
            for (int n = 0; n < spaces; ++n)
                at = line.indexOf(' ', at + 1);
            return line.mid(at + 1);
        };
        switch (line.at(0)) {
        case '1':
        case '2':
            // The two letters stand at offsets 2 and 3, after the record type and a space: in "1
            // .M N... " the index has "." (no change) and the working tree "M".
            status.indexChange = GitFileStatus::change(QChar::fromLatin1(line.at(2)));
            status.worktreeChange = GitFileStatus::change(QChar::fromLatin1(line.at(3)));
            // An ordinary record has eight fields before its path: type, letters, submodule field,
            // three modes and two ids. A rename adds its score, which makes nine.
            path = lastFieldAfter(line.at(0) == '1' ? 8 : 9);
            // The original path is a NUL-ended field of its own. Without this step the loop would
            // take it for a record, and a path such as "1.md" would be read as an ordinary change.
            if (line.at(0) == '2')
                ++i; // the original path
            break;
        case 'u':
            // The two letters of a conflict, such as "UU" or "AA", are not kept apart: both sides
            // are set to unmerged. Three stage modes, the working tree's mode and three ids make
            // ten fields before the path.
            status.indexChange = Change::unmerged;
            status.worktreeChange = Change::unmerged;
            path = lastFieldAfter(10);
            break;
        case '?':
            status.isUntracked = true;
            path = line.mid(2);
            break;
        default:
            // Leaves the whole record out by going on with the loop, not just the switch, so
            // nothing is inserted under an empty path.
            continue;
        }
        // git ends an untracked folder's path with a slash, while the reader's keys have none:
        // "loose/" becomes "loose".
        while (path.endsWith('/'))
            path.chop(1);
        const QString plain = root + '/' + decodeFileName(path);
        const QString key = pathKey(plain);
        // True for a missing path as well, so a deleted file counts as having an entry of its own.
        const bool own = QFileInfo(plain).isSymLink() == false;
        // Only a link's entry gives way, and only to a file's own entry that came earlier. If the
        // link comes first, the file's entry simply overwrites it, so the outcome between the two
        // does not depend on git's order. Between two links to one file, the later record stands.
        if (statuses.contains(key) && ownEntries.contains(key) && !own)
            continue;
        statuses.insert(key, status);
        if (own)
            ownEntries.insert(key);
    }
    return statuses;
}

} // namespace

// The reader tells what git's normal report tells, in every repository of
// the status table; the worktrees and their branches are git's too.
TEST(GitStatusReader, AgreesWithGit)
{
    for (const tandro::test::Scenario &scenario : tandro::test::statusScenarios()) {
        SCOPED_TRACE(scenario.name);
        GitScratch scratch;
        scenario.make(scratch);
        const QString root = pathKey(scratch.path("app"));
        const QByteArrayList before = tandro::test::gitFolderStamp(scratch.path("app/.git"));
        // Compared with HEAD, no branch letters are set, and git's report has none either, so the
        // two sides can be compared whole.
        const auto snapshot = makeReader().status(scratch.path("app"), GitComparisonTarget::head);
        EXPECT_EQ(tandro::test::gitFolderStamp(scratch.path("app/.git")), before);
        EXPECT_TRUE(snapshot.has_value());
        if (!snapshot)
            continue;
        QHash<QString, GitFileStatus> expected =
            statusesFromGit(root, scratch.gitBytes("app", {"--no-optional-locks", "status", "--porcelain=v2", "-z"}));
        // Where a folder replaced a tracked file, git's normal report tells
        // only the file's deletion; the folder with what it holds is shown
        // as untracked, which is what a user finds there.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // Applies where git says "deleted" but a folder now stands at that path. A folder with
            // a .git of its own is left out, and keeps the deletion as its expected status.
            if (it->worktreeChange == Change::deleted && QFileInfo(it.key()).isDir() &&
                !QFileInfo::exists(it.key() + "/.git"))
                *it = status(std::nullopt, std::nullopt, true);
        }
        EXPECT_EQ(snapshot->statuses, expected);
        tandro::test::expectWorktreesAsGitListsThem(scratch, "app");
        QProcess::execute("rm", {"-rf", "--", scratch.path("app")});
    }
}

// Compares the whole table of statuses, so an entry too many fails as surely as a missing one: the
// ignored debug.log and the unchanged .gitignore must not turn up.
TEST(GitStatusReader, WorkingTreeAndIndexChanges)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"old.md", "rename me\nwith enough text to be similar\n"},
                                   {"edit.md", "e\n"},
                                   {"gone.md", "g\n"},
                                   {".gitignore", "*.log\n"}});
    scratch.write("app/new.md", "n\n");
    scratch.git("app", {"add", "new.md"});
    // Edited again after staging, so one path carries two changes: added in the index and modified
    // in the working tree.
    scratch.write("app/new.md", "n2\n");
    scratch.git("app", {"mv", "old.md", "renamed.md"});
    scratch.write("app/edit.md", "changed\n");
    QFile::remove(scratch.path("app/gone.md"));
    scratch.write("app/loose/a.md", "u");
    scratch.write("app/loose/b.md", "u");
    scratch.write("app/debug.log", "ignored");
    scratch.write("app/nested/x.md", "x");
    // A repository inside the repository that is not a submodule. Its folder is listed as one
    // untracked entry, and its root must also be named among the indeterminate ones, which the
    // plain folder "loose" is not.
    scratch.git("app/nested", {"init", "-q"});

    const auto snapshot = makeReader().status(scratch.path("app"), GitComparisonTarget::head);
    ASSERT_TRUE(snapshot.has_value());
    const QString root = pathKey(scratch.path("app"));
    const QHash<QString, GitFileStatus> expected{
        {root + "/new.md", status(Change::added, Change::modified)},
        {root + "/renamed.md", status(Change::renamed, std::nullopt)},
        {root + "/edit.md", status(std::nullopt, Change::modified)},
        {root + "/gone.md", status(std::nullopt, Change::deleted)},
        {root + "/loose", status(std::nullopt, std::nullopt, true)},
        {root + "/nested", status(std::nullopt, std::nullopt, true)},
    };
    EXPECT_EQ(snapshot->statuses, expected);
    EXPECT_EQ(snapshot->indeterminateRoots, QSet<QString>{root + "/nested"});
    EXPECT_EQ(snapshot->indexURL, scratch.path("app/.git/index"));
    EXPECT_TRUE(snapshot->indexFingerprint.has_value());
    ASSERT_TRUE(snapshot->comparison.has_value());
    // A comparison with HEAD still yields a comparison, but one that names no base branch.
    EXPECT_EQ(snapshot->comparison->baseBranch, std::nullopt);
}

TEST(GitStatusReader, BranchChangesSinceTheBase)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}, {"b.md", "b\n"}});
    scratch.git("app", {"checkout", "-q", "-b", "topic"});
    scratch.write("app/a.md", "a on topic\n");
    scratch.write("app/c.md", "c\n");
    scratch.git("app", {"add", "-A"});
    scratch.git("app", {"commit", "-q", "-m", "topic"});
    // a.md now differs twice: its commit on topic differs from the base, and the working file
    // differs from that commit. c.md differs by its commit alone, and b.md not at all.
    scratch.write("app/a.md", "a edited\n");
    const QString root = pathKey(scratch.path("app"));

    const auto parent = makeReader().status(scratch.path("app"), GitComparisonTarget::parentBranch);
    ASSERT_TRUE(parent.has_value());
    EXPECT_EQ(parent->statuses.value(root + "/a.md"), status(std::nullopt, Change::modified, false, Change::modified));
    EXPECT_EQ(parent->statuses.value(root + "/c.md"), status(std::nullopt, std::nullopt, false, Change::added));
    EXPECT_FALSE(parent->statuses.contains(root + "/b.md"));
    EXPECT_TRUE(parent->comparison->degraded); // no stack file: the default branch

    // The same repository against HEAD: the commit on topic is part of HEAD, so c.md disappears
    // and a.md keeps just its working tree change.
    const auto head = makeReader().status(scratch.path("app"), GitComparisonTarget::head);
    EXPECT_EQ(head->statuses,
              (QHash<QString, GitFileStatus>{{root + "/a.md", status(std::nullopt, Change::modified)}}));
}

TEST(GitStatusReader, ConflictsSubmodulesAndEmptyRepositories)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"c.md", "base\n"}});
    scratch.git("app", {"checkout", "-q", "-b", "other"});
    scratch.write("app/c.md", "other\n");
    scratch.git("app", {"commit", "-q", "-am", "other"});
    scratch.git("app", {"checkout", "-q", "main"});
    scratch.write("app/c.md", "main\n");
    scratch.git("app", {"commit", "-q", "-am", "main"});
    // The merge is meant to stop at a conflict, as both branches changed the same line of c.md,
    // and git then exits with an error; the flag keeps that from failing the test.
    scratch.git("app", {"merge", "-q", "other"}, /*mayFail=*/true);
    scratch.makeRepository("lib", {{"l.md", "l\n"}});
    scratch.git("app", {"submodule", "add", "-q", scratch.path("lib"), "modules/lib"});
    const QString root = pathKey(scratch.path("app"));

    const auto snapshot = makeReader().status(scratch.path("app"), GitComparisonTarget::head);
    ASSERT_TRUE(snapshot.has_value());
    const GitFileStatus conflict = snapshot->statuses.value(root + "/c.md");
    EXPECT_TRUE(conflict.indexChange == Change::unmerged || conflict.worktreeChange == Change::unmerged);
    EXPECT_TRUE(snapshot->indeterminateRoots.contains(root + "/modules/lib"));

    GitScratch fresh;
    // No files are given, so there is no commit and HEAD points to a branch not born yet. The
    // status must still be read, with the new file untracked, while the parent branch gives no
    // comparison at all.
    fresh.makeRepository("empty");
    fresh.write("empty/a.md", "a");
    const auto unborn = makeReader().status(fresh.path("empty"), GitComparisonTarget::parentBranch);
    ASSERT_TRUE(unborn.has_value());
    EXPECT_EQ(unborn->statuses.value(pathKey(fresh.path("empty/a.md"))), status(std::nullopt, std::nullopt, true));
    EXPECT_EQ(unborn->comparison, std::nullopt);

    // Two outcomes a caller has to tell apart: a folder in no repository gives an empty snapshot,
    // while a .git file that leads nowhere gives none, since there is a repository that could not
    // be read.
    EXPECT_EQ(makeReader().status(fresh.path(), GitComparisonTarget::head), GitStatusSnapshot::empty());
    fresh.write("broken/.git", "gitdir: /nowhere\n");
    EXPECT_EQ(makeReader().status(fresh.path("broken"), GitComparisonTarget::head), std::nullopt);
}

// Here the reader differs from the pass below it: a damaged index gives a snapshot without
// statuses, not the lack of one. The index path is still filled in, so a caller knows which file
// the result belongs to.
TEST(GitStatusReader, CorruptIndexStillGivesASnapshot)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}});
    scratch.write("app/.git/index", "DIRC garbage that is no index");
    const auto snapshot = makeReader().status(scratch.path("app"), GitComparisonTarget::head);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_TRUE(snapshot->statuses.isEmpty());
    EXPECT_EQ(snapshot->indexURL, scratch.path("app/.git/index"));
}

TEST(GitStatusReader, RememberedHashesNeverHideAChange)
{
    GitScratch scratch;
    QList<std::pair<QString, QByteArray>> files;
    // Forty files spread over four folders by i % 4, so file 1 lies in dir1 and file 2 in dir2;
    // the paths changed further down rely on this.
    for (int i = 0; i < 40; ++i)
        files.append({QString("dir%1/f%2.md").arg(i % 4).arg(i), QByteArray("content ") + QByteArray::number(i)});
    scratch.makeRepository("app", files);
    const QString root = pathKey(scratch.path("app"));
    auto cache = std::make_shared<GitStatHashCache>(8, 4);
    const GitStatusReader cached = makeReader(cache);
    const GitStatusReader plain = makeReader(nullptr);

    // Every modification time moves, content stays: nothing is changed, and
    // the hashes are remembered for the next read.
    for (const auto &[name, content] : files)
        setModificationTime(scratch.path("app/" + name), 1500000000);
    // The moved times no longer match the index, so the content has to be hashed to show that
    // nothing changed. That fills the cache with all 40 files, and the second read must come to
    // the same answer with their help.
    EXPECT_TRUE(cached.status(scratch.path("app"), GitComparisonTarget::head)->statuses.isEmpty());
    EXPECT_EQ(cache->cachedFileCount(root), 40);
    EXPECT_TRUE(cached.status(scratch.path("app"), GitComparisonTarget::head)->statuses.isEmpty());

    // Same size, same modification time, new content: the inode change time
    // still tells, so the file is hashed again.
    scratch.write("app/dir1/f1.md", "CONTENT 1");
    // "content 1" and "CONTENT 1" are both nine bytes long, and the time is set back to the one
    // the cache saw. A cache that went by size and modification time alone would hand out the old
    // hash and hide the edit.
    setModificationTime(scratch.path("app/dir1/f1.md"), 1500000000);
    // A racily clean entry: changed in the second the index was written.
    scratch.write("app/dir2/f2.md", "changed 2");
    // The flag allows an error exit, which git gives here because the refresh finds files that
    // need an update. The edit that follows keeps the length of nine bytes, so the size does not
    // give it away.
    scratch.git("app", {"update-index", "--refresh"}, true);
    scratch.write("app/dir2/f2.md", "CHANGED 2");

    const auto withCache = cached.status(scratch.path("app"), GitComparisonTarget::head);
    const auto without = plain.status(scratch.path("app"), GitComparisonTarget::head);
    ASSERT_TRUE(withCache && without);
    // The reader without a cache hashes afresh, so any difference between the two would come from
    // a remembered hash. The checks on single files rule out that both miss the same change.
    EXPECT_EQ(withCache->statuses, without->statuses);
    EXPECT_EQ(withCache->statuses.value(root + "/dir1/f1.md"), status(std::nullopt, Change::modified));
    EXPECT_EQ(withCache->statuses.value(root + "/dir2/f2.md"), status(std::nullopt, Change::modified));
    // Nothing was written to the repository's index.
    EXPECT_EQ(scratch.git("app", {"diff", "--cached", "--name-only"}), "");
}

TEST(GitFolderStatus, Aggregation)
{
    const QHash<QString, GitFileStatus> statuses{
        {"/r/a/b.md", status(std::nullopt, Change::modified)},
        {"/r/a/c.md", status(Change::added, std::nullopt)},
        {"/r/new", status(std::nullopt, std::nullopt, true)},
        {"/r/x.md", status(std::nullopt, std::nullopt, false, Change::deleted)},
        {"/r/none.md", GitFileStatus{}},
    };
    // The four flags stand for index, working tree, untracked and branch changes. A folder gathers
    // those of everything below it: /r/a has the first from c.md and the second from b.md, and /r
    // adds the third from new and the fourth from x.md.
    const auto folders = GitFolderStatus::aggregate(statuses);
    EXPECT_EQ(folders.value("/r/a/b.md"), (GitFolderStatus{false, true, false, false}));
    EXPECT_EQ(folders.value("/r/a"), (GitFolderStatus{true, true, false, false}));
    EXPECT_EQ(folders.value("/r/new"), (GitFolderStatus{false, false, true, false}));
    EXPECT_EQ(folders.value("/r"), (GitFolderStatus{true, true, true, true}));
    EXPECT_EQ(folders.value("/"), (GitFolderStatus{true, true, true, true}));
    EXPECT_FALSE(folders.contains("/r/none.md"));
    // Four paths that carry a change, plus the folders /r/a, /r and the root. A status that holds
    // nothing adds neither itself nor its folders.
    EXPECT_EQ(folders.size(), 7);

    // Each change must survive the way to its letter and back, since git's report is read through
    // these letters; an unknown letter gives no change.
    for (Change change : GitFileStatus::allChanges)
        EXPECT_EQ(GitFileStatus::change(GitFileStatus::rawValue(change)), change);
    EXPECT_EQ(GitFileStatus::change(QChar('X')), std::nullopt);
}

TEST(GitStatusReader, LinkedWorktreesAndUnusualNames)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}, {"with space [1].md", "s\n"}});
    scratch.git("app", {"worktree", "add", "-q", "-b", "feature", "../wt"});
    scratch.write("wt/a.md", "changed in the worktree\n");
    scratch.write("wt/with space [1].md", "changed too\n");
    // In a linked worktree .git is a file, and the index lies in a folder of its own under the
    // main repository's. Asking git for that folder keeps the test from assuming its name.
    const QString worktreeGitDir = scratch.git("wt", {"rev-parse", "--absolute-git-dir"});

    const auto snapshot = makeReader().status(scratch.path("wt"), GitComparisonTarget::head);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->indexURL, worktreeGitDir + "/index");
    EXPECT_EQ(snapshot->statuses.keys().size(), 2);
    EXPECT_EQ(snapshot->statuses.value(pathKey(scratch.path("wt/with space [1].md"))),
              status(std::nullopt, Change::modified));
    // The main working folder is untouched.
    EXPECT_TRUE(makeReader().status(scratch.path("app"), GitComparisonTarget::head)->statuses.isEmpty());

    // A name that is not UTF-8 is listed without breaking the read.
    const QByteArray raw = QFile::encodeName(scratch.path("app")) + "/caf\xe9.md";
    {
        // Opened through the C library because the name holds the lone byte E9, which is not valid
        // UTF-8, and a QString path would not reliably carry it to the file system unchanged.
        FILE *out = fopen(raw.constData(), "w");
        ASSERT_NE(out, nullptr);
        fputs("x", out);
        fclose(out);
    }
    const auto withOddName = makeReader().status(scratch.path("app"), GitComparisonTarget::head);
    ASSERT_TRUE(withOddName.has_value());
    EXPECT_EQ(withOddName->statuses.size(), 1);
    EXPECT_TRUE(withOddName->statuses.constBegin()->isUntracked);
}

// A file read alone after it changed, laid over the whole read from before
// the change, gives what a whole read after the change gives, and what git
// reports; reading it writes nothing. Where the whole read from before holds
// something of the path that one status per path hides (a staged deletion
// under an untracked file, a link's change on the file it points to), the
// file is not laid and the whole read after tells it.
TEST(GitStatusReader, FilesReadAloneAgreeWithAWholeRead)
{
    // One change to one file. The split in two steps matters: what "before" does is known to the
    // first whole read, while what "change" does must be learned from reading the file alone.
    struct Case {
        const char *name;
        std::function<void(GitScratch &)> before; // after the commit, before the first whole read
        std::function<void(GitScratch &)> change;
        const char *file;
        bool laid = true; // the file read alone is laid over the whole read
    };
    // Creating a link fails where something already stands, so the old one is removed first. The
    // target is stored as given and resolved from the link's own folder: "a.md" at docs/link.md
    // means docs/a.md.
    const auto link = [](GitScratch &s, const char *target, const char *at) {
        QFile::remove(s.path(at));
        ASSERT_TRUE(QFile::link(target, s.path(at)));
    };
    const auto chmod = [](const QString &path, QFile::Permissions add) {
        QFile::setPermissions(path, QFile::permissions(path) | add);
    };
    const std::vector<Case> cases{
        {"modified", {}, [](GitScratch &s) { s.write("app/docs/a.md", "a\nchanged\n"); }, "docs/a.md"},
        {"modified, same size and time as the index",
         [](GitScratch &s) { setModificationTime(s.path("app/docs/a.md"), 1500000000); },
         [](GitScratch &s) {
             // "a\n" and "b\n" are both two bytes, and the time is set to what it was at the first
             // whole read, so neither size nor modification time shows the edit.
             s.write("app/docs/a.md", "b\n");
             setModificationTime(s.path("app/docs/a.md"), 1500000000);
         },
         "docs/a.md"},
        {"reverted to clean", [](GitScratch &s) { s.write("app/docs/a.md", "a\nchanged\n"); },
         [](GitScratch &s) { s.write("app/docs/a.md", "a\n"); }, "docs/a.md"},
        {"new untracked file", {}, [](GitScratch &s) { s.write("app/docs/new.md", "n\n"); }, "docs/new.md"},
        {"new file at the top", {}, [](GitScratch &s) { s.write("app/top.md", "t\n"); }, "top.md"},
        {"ignored file", {}, [](GitScratch &s) { s.write("app/docs/debug.log", "l\n"); }, "docs/debug.log"},
        {"ignored by a folder's rule",
         {},
         [](GitScratch &s) { s.write("app/docs/notes.tmp", "t\n"); },
         "docs/notes.tmp"},
        {"deleted", {}, [](GitScratch &s) { QFile::remove(s.path("app/docs/a.md")); }, "docs/a.md"},
        {"untracked file deleted", [](GitScratch &s) { s.write("app/docs/new.md", "n\n"); },
         [](GitScratch &s) { QFile::remove(s.path("app/docs/new.md")); }, "docs/new.md"},
        {"mode change", {}, [&](GitScratch &s) { chmod(s.path("app/docs/a.md"), QFile::ExeOwner); }, "docs/a.md"},
        {"staged, then changed again",
         [](GitScratch &s) {
             s.write("app/docs/a.md", "staged\n");
             s.git("app", {"add", "docs/a.md"});
         },
         [](GitScratch &s) { s.write("app/docs/a.md", "staged\nand more\n"); }, "docs/a.md"},
        {"staged, then changed back to the staged content",
         [](GitScratch &s) {
             s.write("app/docs/a.md", "staged\n");
             s.git("app", {"add", "docs/a.md"});
             s.write("app/docs/a.md", "staged\nand more\n");
         },
         [](GitScratch &s) { s.write("app/docs/a.md", "staged\n"); }, "docs/a.md"},
        {"line ends that an attribute file not yet added makes clean",
         [](GitScratch &s) { s.write("app/docs/.gitattributes", "*.txt text eol=crlf\n"); },
         [](GitScratch &s) { s.write("app/docs/lines.txt", "one\r\ntwo\r\n"); }, "docs/lines.txt"},
        {"changed on the branch as well",
         [](GitScratch &s) {
             // Puts a branch change on b.md before the first read. Reading the file alone looks at
             // the working tree, so laying it over must keep the branch letter that is already
             // there.
             s.git("app", {"checkout", "-q", "-b", "topic"});
             s.write("app/docs/b.md", "b on the branch\n");
             s.git("app", {"commit", "-q", "-am", "branch"});
         },
         [](GitScratch &s) { s.write("app/docs/b.md", "b edited\n"); }, "docs/b.md"},
        {"deletion staged, then the file removed",
         [](GitScratch &s) {
             // With --cached the file stays on disk, so git tells two things of one path: deleted
             // in the index, and untracked in the working tree. The snapshot has room for one, and
             // after the file is gone the hidden deletion has to come out again.
             s.git("app", {"rm", "-q", "--cached", "docs/a.md"});
         },
         [](GitScratch &s) { QFile::remove(s.path("app/docs/a.md")); }, "docs/a.md", false},
        {"deletion staged, then the file edited",
         [](GitScratch &s) {
             s.git("app", {"rm", "-q", "--cached", "docs/a.md"});
         },
         [](GitScratch &s) { s.write("app/docs/a.md", "a again\n"); }, "docs/a.md", false},
        {"a file a staged link points to, edited",
         [&](GitScratch &s) {
             // The link's key resolves to docs/a.md, so the staged link and the file it points to
             // compete for one entry. Laying the edited file over it would mix up or lose one of
             // the two.
             link(s, "a.md", "app/docs/link.md");
             s.git("app", {"add", "docs/link.md"});
         },
         [](GitScratch &s) { s.write("app/docs/a.md", "a\nchanged\n"); }, "docs/a.md", false},
        {"a file a changed link points to, reverted to clean",
         [&](GitScratch &s) {
             // The link is committed pointing to b.md and then turned to a.md, so it counts as
             // changed under the key of a.md, hidden there by the file's own edit. Once a.md is
             // clean again the link's change must show, which reading a.md alone cannot tell.
             link(s, "b.md", "app/docs/link.md");
             commitAll(s);
             link(s, "a.md", "app/docs/link.md");
             s.write("app/docs/a.md", "a\nchanged\n");
         },
         [](GitScratch &s) { s.write("app/docs/a.md", "a\n"); }, "docs/a.md", false},
        {"a file an untracked link points to, reverted to clean",
         [&](GitScratch &s) {
             link(s, "a.md", "app/docs/link.md");
             s.write("app/docs/a.md", "a\nchanged\n");
         },
         [](GitScratch &s) { s.write("app/docs/a.md", "a\n"); }, "docs/a.md", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GitScratch scratch;
        scratch.makeRepository("app", {{"docs/a.md", "a\n"},
                                       {"docs/b.md", "b\n"},
                                       {"docs/lines.txt", "one\ntwo\n"},
                                       {"docs/.gitignore", "*.tmp\n"},
                                       {".gitignore", "*.log\n"}});
        // An empty std::function throws when called, so the cases that prepare nothing are skipped
        // here.
        if (c.before)
            c.before(scratch);
        const QString root = scratch.path("app");
        const GitStatusReader reader = makeReader();
        const auto before = reader.status(root, GitComparisonTarget::defaultBranch);
        ASSERT_TRUE(before.has_value());
        c.change(scratch);

        // Taken after the change, so that what is compared covers the single-file read and nothing
        // else.
        const QByteArrayList stamp = tandro::test::gitFolderStamp(scratch.path("app/.git"));
        const auto update = reader.worktreeUpdate(root, {root + "/" + c.file});
        EXPECT_EQ(tandro::test::gitFolderStamp(scratch.path("app/.git")), stamp);
        // Laid over a copy, because the first snapshot is needed afterwards to show that a refused
        // update altered nothing.
        GitStatusSnapshot laidOver = *before;
        const bool laidAlone = update && update->applyTo(laidOver);
        const auto after = reader.status(root, GitComparisonTarget::defaultBranch);
        ASSERT_TRUE(after.has_value());
        if (c.laid) {
            ASSERT_TRUE(update.has_value());
            // Equal fingerprints show that the update and the snapshot rest on the same index;
            // otherwise the two would not belong together.
            EXPECT_EQ(update->indexFingerprint, before->indexFingerprint);
            ASSERT_TRUE(laidAlone);
        } else {
            // Covers two ways of refusing: no update was given, or it was given and could not be
            // applied.
            EXPECT_FALSE(laidAlone);
            EXPECT_EQ(laidOver, *before);
        }
        // Not laid: what the status store shows next is the whole read's.
        const QHash<QString, GitFileStatus> laid = laidAlone ? laidOver.statuses : after->statuses;
        EXPECT_EQ(laid, after->statuses);
        QHash<QString, GitFileStatus> fromGit =
            statusesFromGit(pathKey(root), scratch.gitBytes("app", {"--no-optional-locks", "status", "--porcelain=v2",
                                                                    "-z", "--untracked-files=all"}));
        // git's report knows nothing of branch changes, so that part is dropped before comparing.
        // An entry left with nothing, such as one changed on the branch alone, has no line in the
        // report and is skipped.
        for (auto it = laid.constBegin(); it != laid.constEnd(); ++it) {
            GitFileStatus withoutBranch = *it;
            withoutBranch.branchChange.reset();
            if (withoutBranch.carriesSomething()) {
                EXPECT_EQ(fromGit.value(it.key()), withoutBranch) << it.key().toStdString();
            }
        }
        // The loop above shows that what we tell is in git's report; the count shows that nothing
        // of the report is missing. Entries with only a branch change are taken off first, as git
        // lists none.
        EXPECT_EQ(laid.size() - std::count_if(laid.cbegin(), laid.cend(),
                                              [](const GitFileStatus &s) {
                                                  return !s.indexChange && !s.worktreeChange && !s.isUntracked;
                                              }),
                  fromGit.size());
    }
}

// A file read alone under attribute rules is hashed as git hashes it,
// whatever form the index takes: unchanged, though its stat data is stale.
TEST(GitStatusReader, FilesReadAloneUnderAttributesWithSplitOrSparseIndexes)
{
    // A split index keeps part of its entries in a second, shared file; a sparse one folds the
    // folder outside the cone, here "out", into a single entry. Finding a path and its attribute
    // rules must work through either.
    const std::pair<const char *, QStringList> forms[] = {
        {"split index", {"update-index", "--split-index"}},
        {"sparse index", {"sparse-checkout", "set", "--cone", "--sparse-index", "in"}},
    };
    for (const auto &[form, command] : forms) {
        SCOPED_TRACE(form);
        GitScratch scratch;
        scratch.makeRepository("app", {{".gitattributes", "*.md text\n"}, {"in/a.md", "a\n"}, {"out/b.md", "b\n"}});
        scratch.git("app", command);
        const QString root = scratch.path("app");
        // Without a stale time the stat data would vouch for the file, and the hashing under the
        // "text" rule would not be put to the test.
        setModificationTime(scratch.path("app/in/a.md"), 1500000000);
        const auto update = makeReader().worktreeUpdate(root, {root + "/in/a.md"});
        ASSERT_TRUE(update.has_value());
        // Tracked, without a change in the working tree, and not untracked. A clean file must
        // still appear in the update, since that is what clears an older status when it is laid
        // over a snapshot.
        EXPECT_EQ(update->files.value(pathKey(root + "/in/a.md")),
                  (GitWorktreeUpdate::File{true, std::nullopt, false}));
    }
}

// What a read of single files cannot tell is left to a whole read.
TEST(GitStatusReader, FilesThatNeedAWholeReadAreNotReadAlone)
{
    struct Case {
        const char *name;
        std::function<void(GitScratch &)> change;
        QStringList files; // relative to the repository, or absolute
    };
    // The reasons differ. An ignore or attribute file alters the status of other files, a folder
    // or a link stands for more than one path, and a new folder of untracked files is listed as
    // one entry, which a single file in it cannot decide.
    const std::vector<Case> cases{
        {"a folder", [](GitScratch &s) { s.write("app/docs/sub/x.md", "x\n"); }, {"docs/sub"}},
        {"a tracked folder", {}, {"docs"}},
        {"an ignore file", [](GitScratch &s) { s.write("app/docs/.gitignore", "*.md\n"); }, {"docs/.gitignore"}},
        {"an attribute file", [](GitScratch &s) { s.write("app/.gitattributes", "*.md -text\n"); }, {".gitattributes"}},
        {"the index", {}, {".git/index"}},
        {"a file in a folder of nothing tracked",
         [](GitScratch &s) { s.write("app/fresh/new.md", "n\n"); },
         {"fresh/new.md"}},
        {"a symbolic link", [](GitScratch &s) { QFile::link("docs/a.md", s.path("app/link.md")); }, {"link.md"}},
        {"a file meant to be added somewhere",
         [](GitScratch &s) {
             // The file asked for is a.md, a plain edit, yet the read is refused because of
             // another entry: later.md is in the index merely as an intention to add.
             s.write("app/docs/later.md", "l\n");
             s.git("app", {"add", "-N", "docs/later.md"});
             s.write("app/docs/a.md", "changed\n");
         },
         {"docs/a.md"}},
        {"a file outside the repository", [](GitScratch &s) { s.write("elsewhere.md", "e\n"); }, {"../elsewhere.md"}},
        {"a tracked file a folder replaced",
         [](GitScratch &s) {
             QFile::remove(s.path("app/docs/a.md"));
             s.write("app/docs/a.md/inner.md", "i\n");
         },
         {"docs/a.md"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GitScratch scratch;
        scratch.makeRepository("app", {{"docs/a.md", "a\n"}, {"docs/b.md", "b\n"}});
        if (c.change)
            c.change(scratch);
        const QString root = scratch.path("app");
        QStringList files;
        for (const QString &file : c.files)
            files << root + "/" + file;
        // One such file is enough to refuse, and the refusal is a missing update, not an empty
        // one, which could be taken for "nothing changed".
        EXPECT_FALSE(makeReader().worktreeUpdate(root, files).has_value());
    }
}

// An untracked file where the index holds a staged deletion: git tells the
// two apart, one status per path cannot; the whole read decides.
TEST(GitStatusReader, AnUpdateThatCannotBeLaidLeavesTheStatusesAlone)
{
    GitWorktreeUpdate update;
    // Not tracked, no working tree change, untracked: what a single-file read says of a file whose
    // index entry is gone. The snapshot holds a staged deletion for the same path, and replacing
    // it would lose that.
    update.files.insert("/repo/gone.md", {false, std::nullopt, true});
    GitStatusSnapshot snapshot;
    snapshot.statuses = {{"/repo/gone.md", status(Change::deleted, std::nullopt)},
                         {"/repo/other.md", status(std::nullopt, Change::modified)}};
    const auto before = snapshot;
    EXPECT_FALSE(update.applyTo(snapshot));
    EXPECT_EQ(snapshot, before);
}

namespace {

// Stages a file the first time the base is asked for: as a `git add` in a
// terminal would, while the working tree has been read and the read goes on.
class StagingDuringTheRead final : public GitComparisonBaseResolving {
public:
    // Keeps a reference, so the scratch repository must outlive the resolver; the test declares it
    // first for that reason to hold.
    StagingDuringTheRead(const GitScratch &scratch) : m_scratch(scratch) {}
    std::optional<GitComparisonResolution> comparisonBase(const QString &, GitComparisonTarget) const override
    {
        // exchange returns the old value, so the file is staged on the first call and not again.
        // Were the index written on each call, every repeated read would find it changed once
        // more.
        if (!m_staged.exchange(true))
            m_scratch.git("app", {"add", "new.md"});
        return std::nullopt;
    }

private:
    // comparisonBase is const, hence the mutable flag below; git is run through a const reference
    // as well.
    const GitScratch &m_scratch;
    mutable std::atomic<bool> m_staged{false};
};

} // namespace

// An index written during a whole read leaves no snapshot whose statuses
// are older than its fingerprint: the read is made again.
TEST(GitStatusReader, AnIndexWrittenDuringTheReadIsReadAgain)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}});
    scratch.write("app/new.md", "n\n");
    auto files = std::make_shared<DefaultFileReader>();
    // The resolver is the hook into the middle of a read: the reader asks it for the base, and by
    // then new.md has been seen as untracked.
    const GitStatusReader reader(std::make_shared<GitRepository>(files),
                                 std::make_shared<StagingDuringTheRead>(scratch), files);
    const auto snapshot = reader.status(scratch.path("app"), GitComparisonTarget::head);
    ASSERT_TRUE(snapshot.has_value());
    // The two checks belong together: the snapshot must carry the fingerprint of the index as it
    // is now, and statuses that fit it. Untracked under the new fingerprint would look up to date
    // and stay wrong.
    EXPECT_EQ(snapshot->indexFingerprint, reader.indexFingerprint(scratch.path("app")));
    EXPECT_EQ(snapshot->statuses.value(pathKey(scratch.path("app/new.md"))), status(Change::added, std::nullopt));
}
