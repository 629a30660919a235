/*
 * Checks how GitCommandFileIndex caches repository roots and tracked-file indexes, largely by
 * counting the calls it makes into the repository behind it. FakeRepository replaces git with
 * plain scratch folders, and its two counters tell a cached answer from a new lookup or listing. A
 * rebuild hangs on the time stamp of .git/index, so the rebuild test sets that time by hand. Where
 * real git folders matter, GitRepository is used and the answers are checked instead of the
 * counts. The last test also blocks the shared utility pool and has to drain it again before its
 * local semaphores go away.
 */
#include "tests/tandro/Git/GitTestRepository.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "tandro/Git/GitCommandFileIndex.h"

#include <QTest>
#include <QThread>

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tandro;
using tandro::test::GitScratch;
using tandro::test::setModificationTime;

namespace {

// Repository access over plain folders: a folder with a ".git" folder is a
// root of files listed by `files`; counts the expensive calls.
class FakeRepository final : public GitRepositoryReading {
public:
    GitRootLookup root(const QString &filePath) const override
    {
        // Counted before the unusable check, so a failed lookup raises rootCalls too;
        // RootLookupCaching depends on that.
        ++rootCalls;
        if (unusable)
            return GitRootLookup::unusable();
        QString folder = parentFolderPath(filePath);
        // Climbs from the file's folder and stops at "/" without testing it. The nearest folder
        // with a ".git" folder wins, so a nested root hides the outer one.
        while (folder != "/") {
            if (QFileInfo(folder + "/.git").isDir())
                return GitRootLookup::found(folder);
            folder = parentFolderPath(folder);
        }
        return GitRootLookup::noRepository();
    }
    std::optional<QStringList> trackedFiles(const QString &rootPath) const override
    {
        ++listCalls;
        // Sleeping after the count keeps a listing in progress while other threads ask for the
        // same root.
        QThread::msleep(listDelayMs);
        if (failListing)
            return std::nullopt;
        // The answer is fixed and does not look at the disk: docs/b.md is listed although
        // makeFakeRoot never writes it.
        return QStringList{rootPath + "/a.md", rootPath + "/docs/b.md"};
    }
    QString gitDirectory(const QString &rootPath) const override { return rootPath + "/.git"; }
    const FileReading &fileReader() const override { return reader; }

    DefaultFileReader reader;
    // Mutable because const methods count, atomic because several threads may call them at once.
    mutable std::atomic<int> rootCalls{0};
    mutable std::atomic<int> listCalls{0};
    std::atomic<bool> unusable{false};
    std::atomic<bool> failListing{false};
    // A plain int, so it has to be set before other threads use the repository.
    int listDelayMs = 0;
};

void makeFakeRoot(const GitScratch &scratch, const QString &name)
{
    scratch.write(name + "/.git/index", "index");
    scratch.write(name + "/a.md", "a");
}

} // namespace

TEST(GitCommandFileIndex, ManyThreadsShareOneRebuild)
{
    GitScratch scratch;
    makeFakeRoot(scratch, "r");
    auto repository = std::make_shared<FakeRepository>();
    repository->listDelayMs = 100;
    auto index = std::make_shared<GitCommandFileIndex>(repository);

    // Sized up front so that each thread writes only its own element and nothing reallocates. The
    // loop variable is captured by value because it changes while the threads run.
    std::vector<std::shared_ptr<const SuffixPathIndex>> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = index->trackedFileIndex(scratch.path("r/a.md")); });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(repository->listCalls, 1);
    EXPECT_EQ(repository->rootCalls, 1);
    ASSERT_TRUE(results[0]);
    // Compares pointers, not contents: all eight threads must hold the very same index object.
    for (const auto &r : results)
        EXPECT_EQ(r, results[0]);
    EXPECT_EQ(results[0]->matches("docs/b.md"), QStringList{scratch.path("r/docs/b.md")});
}

TEST(GitCommandFileIndex, KeepsFourIndexesByRecency)
{
    GitScratch scratch;
    for (const char *name : {"r1", "r2", "r3", "r4", "r5"})
        makeFakeRoot(scratch, name);
    auto repository = std::make_shared<FakeRepository>();
    GitCommandFileIndex index(repository);
    const auto ask = [&](const char *root) { index.trackedFileIndex(scratch.path(QString(root) + "/a.md")); };

    for (const char *name : {"r1", "r2", "r3", "r4", "r5"})
        ask(name);
    EXPECT_EQ(repository->listCalls, 5);
    // Four are kept, so r1 is gone and r2 to r5 remain. These two hits leave the order r3, r4, r5,
    // r2 from oldest to newest.
    ask("r5");
    ask("r2");
    EXPECT_EQ(repository->listCalls, 5);
    ask("r1"); // dropped when r5 came: rebuilt, and r3 (least recent now) goes
    EXPECT_EQ(repository->listCalls, 6);
    // Still cached only because the earlier hit on r2 renewed its place; by build order alone it
    // would have been dropped when r1 came back.
    ask("r2");
    EXPECT_EQ(repository->listCalls, 6);
    ask("r3");
    EXPECT_EQ(repository->listCalls, 7);
}

TEST(GitCommandFileIndex, RebuildsWhenTheIndexFileChangesAndKeepsTheLastOnFailure)
{
    GitScratch scratch;
    makeFakeRoot(scratch, "r");
    auto repository = std::make_shared<FakeRepository>();
    GitCommandFileIndex index(repository);
    const QString file = scratch.path("r/a.md");
    setModificationTime(scratch.path("r/.git/index"), 1000000);

    // Holding on to the first index keeps its address in use, so the later pointer comparison
    // cannot be fooled by a new object placed at the same address.
    const auto first = index.trackedFileIndex(file);
    EXPECT_EQ(index.trackedFileIndex(file), first);
    EXPECT_EQ(repository->listCalls, 1);

    // An explicit time makes the change visible whatever the resolution of the file system clock.
    setModificationTime(scratch.path("r/.git/index"), 2000000);
    const auto second = index.trackedFileIndex(file);
    EXPECT_EQ(repository->listCalls, 2);
    EXPECT_NE(second, first);

    repository->failListing = true;
    setModificationTime(scratch.path("r/.git/index"), 3000000);
    EXPECT_EQ(index.trackedFileIndex(file), second);
    EXPECT_EQ(index.trackedFileIndex(file), second);
    EXPECT_EQ(repository->listCalls, 4); // the old fingerprint makes each call retry

    // Without anything built before, a failed listing answers none.
    makeFakeRoot(scratch, "other");
    EXPECT_EQ(index.trackedFileIndex(scratch.path("other/a.md")), nullptr);
}

TEST(GitCommandFileIndex, RootLookupCaching)
{
    GitScratch scratch;
    makeFakeRoot(scratch, "r");
    scratch.write("plain/x.md", "x");
    QFile::link(scratch.path("r"), scratch.path("link"));
    auto repository = std::make_shared<FakeRepository>();
    GitCommandFileIndex index(repository);

    EXPECT_EQ(index.repositoryRoot(scratch.path("r/a.md")), scratch.path("r"));
    EXPECT_EQ(index.repositoryRoot(scratch.path("link/a.md")), scratch.path("r")); // same folder key
    EXPECT_EQ(index.repositoryRootLookupForDirectory(scratch.path("r")), GitRootLookup::found(scratch.path("r")));
    EXPECT_EQ(repository->rootCalls, 1);

    EXPECT_EQ(index.repositoryRootLookup(scratch.path("plain/x.md")), GitRootLookup::noRepository());
    // The file y.md does not exist and does not need to: the answer is kept for the folder
    // "plain", which the lookup of x.md has already settled.
    EXPECT_EQ(index.repositoryRootLookup(scratch.path("plain/y.md")), GitRootLookup::noRepository());
    EXPECT_EQ(repository->rootCalls, 2);

    repository->unusable = true;
    // A new folder is used because the answer for "plain" is already cached. An unusable result is
    // not kept, so both calls reach the repository and the count goes from 2 to 4.
    EXPECT_EQ(index.repositoryRootLookup(scratch.path("plain/sub/z.md")), GitRootLookup::unusable());
    EXPECT_EQ(index.repositoryRootLookup(scratch.path("plain/sub/z.md")), GitRootLookup::unusable());
    EXPECT_EQ(repository->rootCalls, 4);
}

TEST(GitCommandFileIndex, RepositoryCreatedOrDeletedLaterIsSeen)
{
    GitScratch scratch;
    scratch.write("work/docs/a.md", "a");
    auto index =
        std::make_shared<GitCommandFileIndex>(std::make_shared<GitRepository>(std::make_shared<DefaultFileReader>()));
    const QString file = scratch.path("work/docs/a.md");

    EXPECT_EQ(index->repositoryRootLookup(file), GitRootLookup::noRepository());
    // The "no repository" answer just given for this same file must not outlive the creation of a
    // repository above it.
    scratch.git("work", {"init", "-q"});
    EXPECT_EQ(index->repositoryRoot(file), scratch.path("work"));
    // A nested repository created below the known root takes over.
    scratch.git("work/docs", {"init", "-q"});
    EXPECT_EQ(index->repositoryRoot(file), scratch.path("work/docs"));
    // Both levels go before the next question, so neither the nested root nor the outer one may be
    // answered from memory.
    QDir(scratch.path("work/docs/.git")).removeRecursively();
    QDir(scratch.path("work/.git")).removeRecursively();
    EXPECT_EQ(index->repositoryRootLookup(file), GitRootLookup::noRepository());
}

TEST(GitCommandFileIndex, TracksARealRepositoryAndWarms)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a"}, {"docs/b.md", "b"}});
    auto repository = std::make_shared<GitRepository>(std::make_shared<DefaultFileReader>());
    auto index = std::make_shared<GitCommandFileIndex>(repository);
    index->warm(scratch.path("app/a.md"));
    // Nothing waits for the warm job: the answer has to be right whether the job has finished, is
    // still running or has not begun.
    const auto tracked = index->trackedFileIndex(scratch.path("app/docs/b.md"));
    ASSERT_TRUE(tracked);
    EXPECT_EQ(tracked->count(), 2);

    // Warming an index that is gone does nothing (and does not crash).
    // Every utility thread is held busy until the index is gone, so the warm
    // job can only start after its index was destroyed.
    auto fake = std::make_shared<FakeRepository>();
    fake->listDelayMs = 0;
    QThreadPool *pool = blockingWorkPool(WorkPriority::utility);
    QSemaphore holding;
    QSemaphore release;
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        // The jobs use the two semaphores on this stack frame by reference, so they must end
        // before the test returns.
        pool->start([&] {
            holding.release();
            release.acquire();
        });
    }
    ASSERT_TRUE(holding.tryAcquire(pool->maxThreadCount(), 10000));
    {
        // This is the only owner, so the index dies at the closing brace while its warm job is
        // still queued. The folder "app" has a real .git folder, so a job that went on working
        // would find a root and raise listCalls to 1.
        auto shortLived = std::make_shared<GitCommandFileIndex>(fake);
        shortLived->warm(scratch.path("app/a.md"));
    }
    release.release(pool->maxThreadCount());
    // Waits for the queued warm job as well as the holders, so the count below is final.
    pool->waitForDone(10000);
    EXPECT_EQ(fake->listCalls, 0);
}
