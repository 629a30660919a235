/*
 * Checks how a comparison target (parent branch, default branch or HEAD) becomes a concrete commit
 * and a reference name, and how the choices are offered in a menu. The parent comes from a JSON
 * stack file in the git directory: parentBranch decodes its bytes, and GitComparisonBaseResolver
 * looks up the resulting name in the repository. When no usable parent is found, the resolver
 * falls back to the default branch and marks the result as degraded. The tests build scratch
 * repositories with git and then change branches, references or the stack file between calls, so
 * the order of the steps within a test matters.
 */
#include "tests/tandro/Git/GitTestRepository.h"

#include "tandro/Git/GitComparisonBaseResolver.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;
using tandro::test::GitScratch;

namespace {

// Branches are listed from the trunk upwards, so the parent is the entry before, or the trunk for
// the first one: b2 gives b1 and b1 gives main. The unknown key "extra" must not make the file
// invalid.
const QByteArray kStack = R"({"schemaVersion":1,"stacks":[{"trunk":{"branch":"main"},
    "branches":[{"branch":"b1"},{"branch":"b2","extra":true}]}]})";

// main ── c1 ── (b1) c2 ── (b2) c3, with HEAD on b2.
void makeStackedRepository(const GitScratch &scratch)
{
    // Every branch gets a commit of its own, so main, b1 and b2 have different ids and a wrong
    // base cannot pass by accident.
    scratch.makeRepository("app", {{"a.md", "one\n"}});
    scratch.git("app", {"checkout", "-q", "-b", "b1"});
    scratch.write("app/b.md", "b1\n");
    scratch.git("app", {"add", "-A"});
    scratch.git("app", {"commit", "-q", "-m", "b1"});
    scratch.git("app", {"checkout", "-q", "-b", "b2"});
    scratch.write("app/c.md", "b2\n");
    scratch.git("app", {"add", "-A"});
    scratch.git("app", {"commit", "-q", "-m", "b2"});
}

QString rev(const GitScratch &scratch, const QString &revision)
{
    // Resolved at the time of the call, so "HEAD" follows whatever the test has checked out by
    // then.
    return scratch.git("app", {"rev-parse", revision});
}

} // namespace

TEST(GitParentBranchResolver, StackFileDecoding)
{
    using GitParentBranchResolver::parentBranch;
    EXPECT_EQ(parentBranch("b2", kStack), QString("b1"));
    EXPECT_EQ(parentBranch("b1", kStack), QString("main"));
    EXPECT_EQ(parentBranch("main", kStack), std::nullopt); // a trunk has no parent
    EXPECT_EQ(parentBranch("other", kStack), std::nullopt);

    // The entry with version 2 is otherwise well formed, so the version alone rules it out. In the
    // last three b1 is a valid name and its parent would be the trunk, so it is the name about to
    // be returned that gets refused.
    const QByteArray invalid[] = {
        "not json",
        R"({"schemaVersion":2,"stacks":[{"trunk":{"branch":"main"},"branches":[{"branch":"b1"}]}]})",
        R"({"schemaVersion":1,"stacks":[{"branches":[{"branch":"b1"}]}]})",
        R"({"schemaVersion":"1","stacks":[]})",
        R"({"stacks":[]})",
        R"({"schemaVersion":1,"stacks":[{"trunk":{"branch":"main"},"branches":[{"name":"b1"}]}]})",
        // Names that are no valid branch never reach a reference lookup.
        R"({"schemaVersion":1,"stacks":[{"trunk":{"branch":"../../config"},"branches":[{"branch":"b1"}]}]})",
        R"({"schemaVersion":1,"stacks":[{"trunk":{"branch":"HEAD@{1}"},"branches":[{"branch":"b1"}]}]})",
        R"({"schemaVersion":1,"stacks":[{"trunk":{"branch":"main^"},"branches":[{"branch":"b1"}]}]})",
    };
    for (const QByteArray &bytes : invalid)
        EXPECT_EQ(parentBranch("b1", bytes), std::nullopt) << bytes.toStdString();

    // Versions no integer type can hold are compared, never converted.
    for (const char *version : {"1e300", "-1e300", "9.3e18", "-9.3e18", "1.5", "1.0000001"}) {
        // Only the version is at fault in these documents. A 64-bit signed integer ends near
        // 9.22e18, so converting 9.3e18 would be undefined behaviour, while 1.5 and 1.0000001
        // would be cut to 1 and wrongly accepted.
        const QByteArray bytes = QByteArray(R"({"schemaVersion":)") + version +
                                 R"(,"stacks":[{"trunk":{"branch":"main"},"branches":[{"branch":"b1"}]}]})";
        EXPECT_EQ(parentBranch("b1", bytes), std::nullopt) << version;
    }
    // The comparison is by value, so 1.0 counts as version 1.
    EXPECT_EQ(parentBranch("b1", R"({"schemaVersion":1.0,"stacks":[{"trunk":{"branch":"main"},
        "branches":[{"branch":"b1"}]}]})"),
              QString("main"));

    // The first stack listing the branch decides.
    const QByteArray twoStacks = R"({"schemaVersion":1,"stacks":[
        {"trunk":{"branch":"dev"},"branches":[{"branch":"x"},{"branch":"b1"}]},
        {"trunk":{"branch":"main"},"branches":[{"branch":"b1"}]}]})";
    // In the first stack b1 follows x; the second stack would have given main.
    EXPECT_EQ(parentBranch("b1", twoStacks), QString("x"));
}

TEST(GitComparisonBase, ResolvesTargetsWithTheStackFile)
{
    GitScratch scratch;
    makeStackedRepository(scratch);
    scratch.write("app/.git/gh-stack", kStack);
    const GitComparisonBaseResolver resolver;
    const QString root = scratch.path("app");

    // On b2 the parent differs from the default branch, and the third field is true for all three
    // targets, not just for the parent. The fourth field marks a fallback.
    EXPECT_EQ(resolver.comparisonBase(root, GitComparisonTarget::parentBranch),
              (GitComparisonResolution{rev(scratch, "b1"), QString("b1"), true, false, "b1"}));
    EXPECT_EQ(resolver.comparisonBase(root, GitComparisonTarget::defaultBranch),
              (GitComparisonResolution{rev(scratch, "main"), QString("main"), true, false, "main"}));
    EXPECT_EQ(resolver.comparisonBase(root, GitComparisonTarget::head),
              (GitComparisonResolution{rev(scratch, "HEAD"), std::nullopt, true, false, "HEAD"}));

    // On b1 the parent is main, the default branch itself.
    scratch.git("app", {"checkout", "-q", "b1"});
    // The parent really is main here, so the result is not degraded; only the third field changes
    // to false.
    EXPECT_EQ(resolver.comparisonBase(root, GitComparisonTarget::parentBranch),
              (GitComparisonResolution{rev(scratch, "main"), QString("main"), false, false, "main"}));

    // A parent that exists nowhere degrades to the default branch.
    scratch.git("app", {"checkout", "-q", "b2"});
    // Git refuses to delete the branch that is checked out, hence the switch to b2 first. The
    // stack file still names b1, but no reference of that name is left.
    scratch.git("app", {"branch", "-q", "-D", "b1"});
    EXPECT_EQ(resolver.comparisonBase(root, GitComparisonTarget::parentBranch),
              (GitComparisonResolution{rev(scratch, "main"), QString("main"), false, true, "main"}));

    // Detached HEAD: no parent at all.
    scratch.git("app", {"checkout", "-q", "--detach"});
    // The stack file is searched by the current branch name, and a detached HEAD has none. The
    // HEAD target needs no name and still resolves.
    EXPECT_EQ(resolver.comparisonBase(root, GitComparisonTarget::parentBranch),
              (GitComparisonResolution{rev(scratch, "main"), QString("main"), false, true, "main"}));
    EXPECT_EQ(resolver.comparisonBase(root, GitComparisonTarget::head)->baseID, rev(scratch, "HEAD"));
}

TEST(GitComparisonBase, NamesTheRefItCompares)
{
    // Only origin/main exists besides the branch: a fallback compares with
    // the remote's main and must say so, not "main", which reads as the
    // user's own branch.
    GitScratch scratch;
    makeStackedRepository(scratch);
    scratch.git("app", {"update-ref", "refs/remotes/origin/main", "main"});
    // Copied before the local b1 is deleted, because the new reference takes its commit from that
    // branch. Writing the references directly makes a real remote unnecessary.
    scratch.git("app", {"update-ref", "refs/remotes/origin/b1", "b1"});
    scratch.git("app", {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    scratch.git("app", {"branch", "-q", "-D", "b1"});
    scratch.write("app/.git/gh-stack", kStack);
    const GitComparisonBaseResolver resolver;
    const QString root = scratch.path("app");

    // The parent b1 lives only on the remote.
    const auto parent = resolver.comparisonBase(root, GitComparisonTarget::parentBranch);
    ASSERT_TRUE(parent.has_value());
    // The branch keeps its short name, while the compared reference shows that the remote copy was
    // used.
    EXPECT_EQ(parent->baseBranch, QString("b1"));
    EXPECT_EQ(parent->comparedReference, "origin/b1");

    // Without a version the file is rejected, so no parent is known and the fallback applies.
    scratch.write("app/.git/gh-stack", "{}");
    const auto degraded = resolver.comparisonBase(root, GitComparisonTarget::parentBranch);
    ASSERT_TRUE(degraded.has_value());
    EXPECT_TRUE(degraded->degraded);
    EXPECT_EQ(degraded->baseBranch, QString("main"));
    // Local main still exists and points to the same commit, so the id could not show which one
    // was taken; only the reference name does.
    EXPECT_EQ(degraded->comparedReference, "origin/main");
}

TEST(GitComparisonBase, HostileStackFilesAreSkippedWithinBounds)
{
    // Whoever made the repository made its stack file: it may never end, never
    // open, or claim gigabytes. Each case runs in a child with a memory cap and
    // a time limit; the file is skipped and the default branch used.
    struct Case {
        const char *name;
        // Creates the obstacle at the given path and returns false if the system refuses, which
        // stops the test before a case can pass without its obstacle.
        std::function<bool(const QByteArray &path)> make;
    };
    const Case cases[] = {
        {"link to /dev/zero", [](const QByteArray &path) { return ::symlink("/dev/zero", path.constData()) == 0; }},
        {"FIFO", [](const QByteArray &path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"sparse 5 GB file",
         [](const QByteArray &path) {
             // Resizing sets the length to 5368709120 bytes without writing any data, so the case
             // costs hardly any disk space or time.
             QFile file(QString::fromLocal8Bit(path));
             return file.open(QIODevice::WriteOnly) && file.resize(5LL << 30);
         }},
        {"folder", [](const QByteArray &path) { return ::mkdir(path.constData(), 0700) == 0; }},
    };
    GitScratch scratch;
    makeStackedRepository(scratch);
    const QString root = scratch.path("app");
    const QString stackFile = scratch.path("app/.git/gh-stack");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left: remove takes away a link, FIFO or file, and rmdir
        // takes away a folder. One of the two fails each time, and both do in the first round, so
        // their results are ignored.
        QFile::remove(stackFile);
        ::rmdir(QFile::encodeName(stackFile).constData());
        ASSERT_TRUE(c.make(QFile::encodeName(stackFile)));
        // The cap is 268435456 bytes, a twentieth of the sparse file, so reading that file whole
        // cannot fit. A read from the FIFO would wait for a writer that never comes and run into
        // the time limit.
        const tandro::test::BoundedRun run = tandro::test::runBounded(
            [&] {
                const auto resolution =
                    GitComparisonBaseResolver().comparisonBase(root, GitComparisonTarget::parentBranch);
                // The verdict is reduced to one bool, which must hold for the fallback itself, not
                // merely for the child having ended.
                return resolution && resolution->degraded && resolution->baseBranch == QString("main");
            },
            256LL << 20, 60);
        EXPECT_TRUE(run.passed()) << run.describe();
    }
    QFile::remove(stackFile);
}

TEST(GitComparisonBase, DefaultBranchChoice)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}});
    scratch.git("app", {"branch", "master"});
    scratch.git("app", {"branch", "develop"});
    scratch.git("app", {"update-ref", "refs/remotes/origin/develop", "develop"});
    // All branches share one commit, so the branch name is what tells them apart. The remote's
    // HEAD wins even though both main and master exist locally.
    scratch.git("app", {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/develop"});
    const GitComparisonBaseResolver resolver;
    const auto resolution = resolver.comparisonBase(scratch.path("app"), GitComparisonTarget::defaultBranch);
    ASSERT_TRUE(resolution.has_value());
    EXPECT_EQ(resolution->baseBranch, QString("develop"));

    // Neither origin HEAD nor main nor master: nothing resolves, not even HEAD.
    GitScratch other;
    other.makeRepository("app", {{"a.md", "a\n"}});
    // Renaming main removes the last name the default branch could be found by, although HEAD
    // itself still points to a commit.
    other.git("app", {"branch", "-q", "-m", "main", "trunk"});
    for (GitComparisonTarget target : allGitComparisonTargets)
        EXPECT_EQ(resolver.comparisonBase(other.path("app"), target), std::nullopt);

    // No commits yet, and a folder in no repository.
    GitScratch fresh;
    fresh.makeRepository("app");
    EXPECT_EQ(resolver.comparisonBase(fresh.path("app"), GitComparisonTarget::head), std::nullopt);
    EXPECT_EQ(resolver.comparisonBase(fresh.path(), GitComparisonTarget::head), std::nullopt);
}

TEST(GitComparisonBase, WorktreeStackFiles)
{
    GitScratch scratch;
    makeStackedRepository(scratch);
    // Git does not check out one branch in two worktrees, so b2 has to be free before the new
    // worktree can take it.
    scratch.git("app", {"checkout", "-q", "main"});
    scratch.git("app", {"worktree", "add", "-q", "../wt", "b2"});
    // In a linked worktree .git is a file that points to a private folder inside the main
    // repository, so git is asked for the real path.
    const QString worktreeGitDir = scratch.git("wt", {"rev-parse", "--absolute-git-dir"});
    const GitComparisonBaseResolver resolver;

    // Only the worktree's own file lists b2.
    const QByteArray own = R"({"schemaVersion":1,"stacks":[{"trunk":{"branch":"main"},"branches":[{"branch":"b2"}]}]})";
    QFile ownFile(worktreeGitDir + "/gh-stack");
    ASSERT_TRUE(ownFile.open(QIODevice::WriteOnly));
    ownFile.write(own);
    // Closing flushes the bytes, which the resolver reads through a separate handle right after.
    ownFile.close();
    EXPECT_EQ(resolver.comparisonBase(scratch.path("wt"), GitComparisonTarget::parentBranch)->baseBranch,
              QString("main"));

    // The common directory's file wins when it lists the branch.
    scratch.write("app/.git/gh-stack", kStack);
    // The worktree's own file still says main, so getting b1 shows that the common file was read
    // in preference to it.
    EXPECT_EQ(resolver.comparisonBase(scratch.path("wt"), GitComparisonTarget::parentBranch)->baseBranch,
              QString("b1"));
}

TEST(ComparisonTargetPresentation, TagsTitlesAndChoices)
{
    using namespace ComparisonTargetPresentation;
    for (GitComparisonTarget t : allGitComparisonTargets) {
        // Going from target to tag and back must give the same target, so no two targets can share
        // a tag.
        EXPECT_EQ(target(menuItemTag(t)), t);
        EXPECT_FALSE(title(t).startsWith("toolbar."));
    }
    EXPECT_EQ(menuItemTag(GitComparisonTarget::head), 3);
    // Numbers outside the known tags give no target instead of being cast to an enumerator that
    // does not exist.
    EXPECT_EQ(target(0), std::nullopt);
    EXPECT_EQ(target(4), std::nullopt);

    using T = GitComparisonTarget;
    const GitComparisonResolution differs{"x", QString("b1"), true, false};
    const GitComparisonResolution same{"x", QString("main"), false, false};
    // When the parent is the default branch, offering both would give the same comparison twice,
    // so the default branch is left out. An unknown resolution is treated the same way.
    EXPECT_EQ(selectableTargets(T::parentBranch, same), (QList<T>{T::parentBranch, T::head}));
    EXPECT_EQ(selectableTargets(T::parentBranch, std::nullopt), (QList<T>{T::parentBranch, T::head}));
    EXPECT_EQ(selectableTargets(T::parentBranch, differs), (QList<T>{T::parentBranch, T::defaultBranch, T::head}));
    // The current choice stays in the list even when it duplicates the parent, so the selected
    // entry does not vanish from the menu.
    EXPECT_EQ(selectableTargets(T::defaultBranch, same), (QList<T>{T::parentBranch, T::defaultBranch, T::head}));
}
