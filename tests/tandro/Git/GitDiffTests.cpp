/*
 * Exercises the diff reader against real repositories built in a scratch directory, and the diff
 * loader against a fake reader. The reader tests change files by direct writes and git commands,
 * then compare the kind of outcome and, for patches, a fragment of their text. The loader tests
 * need no repository: the fake numbers its calls and can be held inside one, so the number in a
 * result shows which requests shared a computation. Futures are awaited with the event loop
 * running.
 */
#include "tests/tandro/Git/GitTestRepository.h"

#include "tandro/Git/GitDiffLoader.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tandro;
using tandro::test::GitScratch;
using Kind = GitFileDiff::Kind;

namespace {

// Builds a new resolver and reader on every call, so nothing remembered passes between two calls.
// A test about remembered patches has to keep one reader and ask it again.
GitDiffReader makeReader(qint64 limit = GitDiffReader::defaultByteLimit)
{
    return GitDiffReader(std::make_shared<GitComparisonBaseResolver>(), limit);
}

// Polls with the event loop running, so work queued to this thread can still complete the future.
// After 20 seconds a failure is recorded but the function goes on, and result() then blocks until
// there is a result.
template <typename T> T waitFor(QFuture<T> future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return future.result();
}

} // namespace

TEST(GitDiffReader, Outcomes)
{
    GitScratch scratch;
    // The binary content is given with its length, 3, because a plain literal would end at the
    // embedded NUL and leave just "a".
    scratch.makeRepository("app",
                           {{"same.md", "same\n"}, {"edit.md", "one\ntwo\n"}, {"bin.dat", QByteArray("a\0b", 3)}});
    scratch.write("app/new.md", "fresh\n");
    scratch.write("app/edit.md", "one\nTWO\n");
    scratch.write("app/bin.dat", QByteArray("a\0c", 3));
    // The byte 0xE9 would open a three-byte UTF-8 sequence, but a newline follows it, so the
    // content does not decode.
    scratch.write("app/latin.md", "caf\xe9\n");
    const GitDiffReader reader = makeReader();
    const QString root = scratch.path("app");
    const auto diff = [&](const QString &name) {
        return reader.diff(scratch.path("app/" + name), root, GitComparisonTarget::defaultBranch);
    };

    EXPECT_EQ(diff("same.md"), GitFileDiff::of(Kind::noChanges));
    EXPECT_EQ(diff("new.md"), GitFileDiff::of(Kind::untracked));
    EXPECT_EQ(diff("bin.dat"), GitFileDiff::of(Kind::binary));
    const auto edited = diff("edit.md");
    ASSERT_EQ(edited->kind, Kind::diff);
    EXPECT_TRUE(edited->text.contains("-two\n+TWO\n"));
    EXPECT_TRUE(edited->text.contains(" one\n")); // unchanged lines are kept as context

    // Staging without a commit is enough to end the untracked state: the base still lacks new.md,
    // so its one line now shows as added.
    scratch.git("app", {"add", "new.md", "latin.md"});
    const auto added = diff("new.md");
    ASSERT_EQ(added->kind, Kind::diff);
    EXPECT_TRUE(added->text.contains("+fresh"));
    EXPECT_EQ(diff("latin.md"), GitFileDiff::of(Kind::binary)); // not UTF-8

    // Three ways to have no repository file: a path outside the root, the root directory itself,
    // and a directory that no repository was made in.
    EXPECT_EQ(reader.diff("/elsewhere/x.md", root, GitComparisonTarget::head), GitFileDiff::of(Kind::notInRepository));
    EXPECT_EQ(reader.diff(root, root, GitComparisonTarget::head), GitFileDiff::of(Kind::notInRepository));
    scratch.write("plain/x.md", "x");
    EXPECT_EQ(reader.diff(scratch.path("plain/x.md"), scratch.path("plain"), GitComparisonTarget::head),
              GitFileDiff::of(Kind::notInRepository));
}

// A file of a repository whose index no reader can read has no patch, and
// the diff asks libgit2 for nothing it would size by a damaged count.
TEST(GitDiffReader, DamagedIndexGivesNoPatch)
{
    tandro::test::checkEachDamagedRepository([](const QString &root) {
        // Passing means no outcome at all or any kind but a patch; which of these a given damage
        // leads to is left open.
        const auto outcome = makeReader().diff(root + "/a.md", root, GitComparisonTarget::head);
        return !outcome || outcome->kind != Kind::diff;
    });
}

TEST(GitDiffReader, NoCommitsAndFallbackToHead)
{
    GitScratch scratch;
    // Made without files, the repository has no commit yet, so there is no base even for HEAD.
    scratch.makeRepository("fresh");
    scratch.write("fresh/a.md", "a\n");
    EXPECT_EQ(makeReader().diff(scratch.path("fresh/a.md"), scratch.path("fresh"), GitComparisonTarget::head),
              GitFileDiff::of(Kind::noCommits));

    // No default branch: nothing resolves, and HEAD is the base.
    scratch.makeRepository("odd", {{"a.md", "a\n"}});
    scratch.git("odd", {"branch", "-q", "-m", "main", "trunk"});
    scratch.write("odd/a.md", "b\n");
    const auto outcome =
        makeReader().diff(scratch.path("odd/a.md"), scratch.path("odd"), GitComparisonTarget::parentBranch);
    ASSERT_EQ(outcome->kind, Kind::diff);
    EXPECT_TRUE(outcome->text.contains("-a\n+b\n"));
}

// Paths that are also valid globs must select just themselves. Read as patterns, "a[1].md" would
// match a1.md and "*.md" would match b.md too. Both of those are modified here, so a pattern match
// would give a patch where noChanges is expected.
TEST(GitDiffReader, MatchesItsPathLiterally)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a[1].md", "x\n"}, {"a1.md", "y\n"}, {"*.md", "z\n"}, {"b.md", "w\n"}});
    scratch.write("app/a1.md", "changed\n");
    scratch.write("app/b.md", "changed\n");
    const GitDiffReader reader = makeReader();
    for (const char *name : {"a[1].md", "*.md"}) {
        EXPECT_EQ(reader.diff(scratch.path(QString("app/") + name), scratch.path("app"), GitComparisonTarget::head),
                  GitFileDiff::of(Kind::noChanges))
            << name;
    }
    // Now the bracketed file has a change of its own. a1.md is still modified, so its name would
    // appear in the patch if the path were taken as a pattern.
    scratch.write("app/a[1].md", "mine\n");
    const auto own = reader.diff(scratch.path("app/a[1].md"), scratch.path("app"), GitComparisonTarget::head);
    ASSERT_EQ(own->kind, Kind::diff);
    EXPECT_FALSE(own->text.contains("a1.md"));
}

TEST(GitDiffReader, ConflictedFileShowsItsMarkersAgainstTheBase)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"c.md", "one\ntwo\nthree\n"}});
    // The starting branch's name is asked of git, as the later checkout has to return to it
    // whatever it is called.
    const QString main = scratch.git("app", {"rev-parse", "--abbrev-ref", "HEAD"}).trimmed();
    scratch.git("app", {"checkout", "-q", "-b", "other"});
    scratch.write("app/c.md", "one\nTHEIRS\nthree\n");
    scratch.git("app", {"commit", "-q", "-am", "theirs"});
    scratch.git("app", {"checkout", "-q", main});
    scratch.write("app/c.md", "one\nOURS\nthree\n");
    scratch.git("app", {"commit", "-q", "-am", "ours"});
    // Both branches rewrote line two, so the merge stops and git exits with an error. That failure
    // is the wanted state, and the "UU" status confirms that the conflict is in place before the
    // diff is taken.
    EXPECT_FALSE(scratch.gitSucceeds("app", {"merge", "-q", "other"}));
    ASSERT_TRUE(scratch.git("app", {"status", "--porcelain"}).contains("UU c.md"));

    // HEAD holds one, OURS, three. The merge wrote three marker lines and THEIRS around them, so 3
    // old lines become 7 new ones, and OURS stays context because HEAD already has it.
    const auto outcome = makeReader().diff(scratch.path("app/c.md"), scratch.path("app"), GitComparisonTarget::head);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->kind, Kind::diff);
    // As `git diff HEAD` has it: the working file, markers and all, against the base.
    EXPECT_TRUE(outcome->text.contains(
        "@@ -1,3 +1,7 @@\n one\n+<<<<<<< HEAD\n OURS\n+=======\n+THEIRS\n+>>>>>>> other\n three\n"))
        << outcome->text.toStdString();
}

TEST(GitDiffReader, ConflictedFileAbsentFromTheBaseIsAllAdded)
{
    // Added on the branch and on the branch merged in: a conflict in a file
    // the default branch has never had. Against it, as `git diff main` has
    // it, every line of the working file is added; against HEAD the branch's
    // own version is the base.
    GitScratch scratch;
    scratch.makeRepository("app", {{"c.md", "one\n"}});
    const QString main = scratch.git("app", {"rev-parse", "--abbrev-ref", "HEAD"}).trimmed();
    scratch.git("app", {"checkout", "-q", "-b", "other"});
    scratch.write("app/conflict.md", "top\nTHEIRS\n");
    scratch.git("app", {"add", "conflict.md"});
    scratch.git("app", {"commit", "-q", "-m", "theirs"});
    // Starting from the first branch, not from "other", makes both sides add the file with no
    // common ancestor version, which git reports as "AA".
    scratch.git("app", {"checkout", "-q", "-b", "feature", main});
    scratch.write("app/conflict.md", "top\nOURS\n");
    scratch.git("app", {"add", "conflict.md"});
    scratch.git("app", {"commit", "-q", "-m", "ours"});
    EXPECT_FALSE(scratch.gitSucceeds("app", {"merge", "-q", "other"}));
    ASSERT_TRUE(scratch.git("app", {"status", "--porcelain"}).contains("AA conflict.md"));

    const GitDiffReader reader = makeReader();
    const QString file = scratch.path("app/conflict.md");
    const auto againstMain = reader.diff(file, scratch.path("app"), GitComparisonTarget::defaultBranch);
    ASSERT_TRUE(againstMain);
    ASSERT_EQ(againstMain->kind, Kind::diff);
    // The base side is empty, hence "-0,0"; the 6 added lines are top, the three markers, OURS and
    // THEIRS. The line top stands outside the markers because both sides agree on it.
    EXPECT_TRUE(
        againstMain->text.contains("@@ -0,0 +1,6 @@\n+top\n+<<<<<<< HEAD\n+OURS\n+=======\n+THEIRS\n+>>>>>>> other\n"))
        << againstMain->text.toStdString();
    const auto againstHead = reader.diff(file, scratch.path("app"), GitComparisonTarget::head);
    ASSERT_TRUE(againstHead);
    ASSERT_EQ(againstHead->kind, Kind::diff);
    EXPECT_TRUE(againstHead->text.contains(" top\n+<<<<<<< HEAD\n OURS\n")) << againstHead->text.toStdString();
}

TEST(GitDiffReader, SizeLimit)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "line\n"}});
    scratch.write("app/a.md", QByteArray("line\n").repeated(200) + "end\n");
    const QString file = scratch.path("app/a.md");
    const QString root = scratch.path("app");
    const auto full = makeReader().diff(file, root, GitComparisonTarget::head);
    ASSERT_EQ(full->kind, Kind::diff);
    // The patch is measured first and its own size then used as the limit. A limit of exactly that
    // many bytes still gives the patch; one byte less gives tooLarge with the full patch size.
    const qint64 bytes = full->text.toUtf8().size();

    EXPECT_EQ(makeReader(bytes).diff(file, root, GitComparisonTarget::head)->kind, Kind::diff);
    EXPECT_EQ(makeReader(bytes - 1).diff(file, root, GitComparisonTarget::head), GitFileDiff::tooLarge(bytes));

    // A working file far above the limit is refused before any patch is
    // built; the count is then the larger side's size, a lower bound.
    scratch.write("app/a.md", QByteArray(3 * 1024 * 1024, 'x'));
    EXPECT_EQ(makeReader().diff(file, root, GitComparisonTarget::head), GitFileDiff::tooLarge(3 * 1024 * 1024));
    // Same size as the refused text file, but with a NUL near the start: being binary takes
    // precedence over being too large.
    QByteArray binary(3 * 1024 * 1024, 'x');
    binary[10] = '\0';
    scratch.write("app/a.md", binary);
    EXPECT_EQ(makeReader().diff(file, root, GitComparisonTarget::head), GitFileDiff::of(Kind::binary));
}

// One reader asked again after each change: a patch it remembers must never
// outlive what it was made from.
TEST(GitDiffReader, AnsweringAgainFollowsEveryChangeToTheFileOrTheBase)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "one\ntwo\n"}});
    const QString file = scratch.path("app/a.md");
    const QString root = scratch.path("app");
    const GitDiffReader reader = makeReader();
    const auto diff = [&] { return reader.diff(file, root, GitComparisonTarget::head); };
    const auto patchHas = [&](const char *text) {
        const auto outcome = diff();
        return outcome && outcome->kind == Kind::diff && outcome->text.contains(QString::fromUtf8(text));
    };

    scratch.write("app/a.md", "one\nTWO\n");
    ASSERT_TRUE(patchHas("+TWO\n"));
    // Asked twice with nothing changed, so the second answer may come from memory and the rewrite
    // below has something stale to expose.
    ASSERT_TRUE(patchHas("+TWO\n"));

    // The same size, written back with the same modification time.
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    scratch.write("app/a.md", "one\nTwo\n");
    // TWO and Two are equally long, and both saved times are put back with their nanoseconds. A
    // reader that compared just size and modification time would still answer with "+TWO".
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    EXPECT_TRUE(patchHas("+Two\n")) << "a rewritten file";

    scratch.git("app", {"commit", "-q", "-am", "two"});
    EXPECT_EQ(diff(), GitFileDiff::of(Kind::noChanges)) << "committed: HEAD moved, the file did not";
    scratch.write("app/a.md", "one\ntwo\n");
    EXPECT_TRUE(patchHas("-Two\n+two\n"));
    scratch.write("app/a.md", "one\nTwo\n");
    EXPECT_EQ(diff(), GitFileDiff::of(Kind::noChanges)) << "back to the base";

    scratch.git("app", {"checkout", "-q", "-b", "other"});
    scratch.write("app/a.md", "three\n");
    scratch.git("app", {"commit", "-q", "-am", "three"});
    scratch.git("app", {"checkout", "-q", "-"});
    // The checkout has restored "one, Two" to the working file. A soft reset then moves the branch
    // to the commit holding "three" and leaves index and file alone, so the base is the one thing
    // that changes.
    scratch.git("app", {"reset", "-q", "--soft", "other"});
    EXPECT_TRUE(patchHas("-three\n+one\n+Two\n")) << "HEAD moved to another commit, the file untouched";

    scratch.git("app", {"add", "a.md"});
    EXPECT_EQ(reader.diff(file, root, GitComparisonTarget::head)->kind, Kind::diff) << "staged: still against HEAD";
    // The index still lists the file after the unlink, and the patch removes the base's single
    // line.
    ASSERT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
    EXPECT_TRUE(patchHas("-three\n")) << "a removed file";
}

TEST(GitDiffReader, DecomposedNameFindsThePrecomposedEntry)
{
    GitScratch scratch;
    const QString composed = QString::fromUtf8("caf\xc3\xa9.md");
    scratch.makeRepository("app", {{composed, "a\n"}});
    scratch.git("app", {"config", "core.precomposeunicode", "true"});
    // The entry is committed with a single code point for the accented letter; form D splits it
    // into "e" and a combining accent, so the bytes differ. The assertion below makes sure of
    // that, since equal names would prove nothing.
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(decomposed, composed);
    EXPECT_EQ(makeReader().diff(scratch.path("app/" + decomposed), scratch.path("app"), GitComparisonTarget::head),
              GitFileDiff::of(Kind::noChanges));
}

namespace {

// A reader that records the order of its calls and can be held back.
class RecordingReader final : public GitDiffReading {
public:
    // The text returned is path, target number, "#" and call number, as in "/root/a.md2#1" for the
    // first call with head. The number is taken on entry, before any holding, so it gives the
    // order in which calls began.
    std::optional<GitFileDiff> diff(const QString &filePath, const QString &, GitComparisonTarget target) const override
    {
        const int call = ++calls;
        running.fetch_add(1);
        maxRunning = std::max(maxRunning.load(), running.load());
        QTest::qWait(0);
        // Keeps the call inside the reader until the test clears the flag. This must run off the
        // test's thread, which is the one that clears it.
        while (hold.load())
            QThread::msleep(5);
        running.fetch_sub(1);
        return GitFileDiff::patch(filePath + QString::number(int(target)) + "#" + QString::number(call));
    }
    // The counters are mutable because diff() is const, and atomic because the test reads them
    // while calls are running on other threads.
    mutable std::atomic<int> calls{0};
    // Raised on entry and lowered on exit, so a value of 2 means two calls are inside at the same
    // time.
    mutable std::atomic<int> running{0};
    mutable std::atomic<int> maxRunning{0};
    std::atomic<bool> hold{false};
};

// Stands in for the root lookup with a fixed answer, so the paths used below need not exist on
// disk.
const auto anyRoot = [](const QString &) -> std::optional<QString> { return QString("/root"); };

} // namespace

TEST(GitDiffLoader, JoinsRequestsOfOneTurnAndSerialisesLaterOnes)
{
    auto reader = std::make_shared<RecordingReader>();
    GitDiffLoader loader(reader);
    // Set before the first request; otherwise the first computation could finish before the later
    // request is made, and there would be nothing to wait for.
    reader->hold = true;
    auto first = loader.diff("/root/a.md", GitComparisonTarget::head, anyRoot);
    auto joined = loader.diff("/root/a.md", GitComparisonTarget::head, anyRoot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->calls.load() == 1; }, 10000));
    // Made once call 1 has begun, so it may not share that result: the file could have changed
    // since it was read. It gets a call of its own, "#2".
    auto later = loader.diff("/root/a.md", GitComparisonTarget::head, anyRoot);
    // Gives a wrongly started second call time to show up in the counter before it is checked.
    QTest::qWait(50);
    EXPECT_EQ(reader->calls, 1); // waits for the running computation
    reader->hold = false;

    EXPECT_EQ(waitFor(first)->text, "/root/a.md2#1");
    EXPECT_EQ(waitFor(joined)->text, "/root/a.md2#1");
    EXPECT_EQ(waitFor(later)->text, "/root/a.md2#2");
    // The batch may be cleared a little after its futures finish, so the count is polled, not read
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader.pendingBatchCount() == 0; }, 5000));
}

TEST(GitDiffLoader, DifferentTargetsRunApartAndNoRootGivesNothing)
{
    auto reader = std::make_shared<RecordingReader>();
    GitDiffLoader loader(reader);
    reader->hold = true;
    auto head = loader.diff("/root/a.md", GitComparisonTarget::head, anyRoot);
    auto parent = loader.diff("/root/a.md", GitComparisonTarget::parentBranch, anyRoot);
    // Both calls are held inside the reader together, which could not happen if one target waited
    // for the other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader->running.load() == 2; }, 10000));
    reader->hold = false;
    // Twelve characters cover the path, the target digit and "#". The call number is cut off
    // because either request may start first.
    EXPECT_EQ(waitFor(head)->text.left(12), "/root/a.md2#");
    EXPECT_EQ(waitFor(parent)->text.left(12), "/root/a.md0#");

    auto none = loader.diff("/root/b.md", GitComparisonTarget::head, [](const QString &) { return std::nullopt; });
    EXPECT_EQ(waitFor(none), std::nullopt);
}

TEST(GitDiffLoader, DeliversAfterTheLoaderIsGone)
{
    auto reader = std::make_shared<RecordingReader>();
    auto loader = std::make_unique<GitDiffLoader>(reader);
    auto future = loader->diff("/root/a.md", GitComparisonTarget::head, anyRoot);
    // Destroyed before the event loop has had a turn, so the request may not even have started;
    // the future must still finish with a patch.
    loader.reset();
    EXPECT_EQ(waitFor(future)->kind, Kind::diff);
}
