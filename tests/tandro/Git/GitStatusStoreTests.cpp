#include "tests/tandro/Git/GitTestRepository.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatusStore.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

using namespace tandro;

namespace {

class FakeStatusReader final : public GitStatusReading {
public:
    std::optional<GitStatusSnapshot> status(const QString &rootPath, GitComparisonTarget target) const override
    {
        const int call = ++reads;
        while (hold.load())
            QThread::msleep(5);
        if (throws.load())
            throw std::runtime_error("the read ran out of memory");
        if (fail.load())
            return std::nullopt;
        GitStatusSnapshot snapshot;
        snapshot.statuses.insert(rootPath + "/read" + QString::number(call) + "-" + QString::number(int(target)),
                                 GitFileStatus{std::nullopt, GitFileStatus::Change::modified, false, std::nullopt});
        snapshot.indexURL = rootPath + "/.git/index";
        std::lock_guard guard(lock);
        snapshot.indexFingerprint = fingerprint;
        return snapshot;
    }
    std::optional<QDateTime> indexFingerprint(const QString &) const override
    {
        ++fingerprintReads;
        if (throws.load())
            throw std::runtime_error("the index could not be looked at");
        std::lock_guard guard(lock);
        return fingerprint;
    }
    void setFingerprint(std::optional<QDateTime> value)
    {
        std::lock_guard guard(lock);
        fingerprint = value;
    }
    // Gives `update` (over the current fingerprint) for any files.
    std::optional<GitWorktreeUpdate> worktreeUpdate(const QString &, const QStringList &) const override
    {
        ++updateReads;
        while (holdUpdate.load())
            QThread::msleep(5);
        std::lock_guard guard(lock);
        std::optional<GitWorktreeUpdate> given = update;
        if (given && !given->indexFingerprint)
            given->indexFingerprint = fingerprint;
        return given;
    }
    void setUpdate(std::optional<GitWorktreeUpdate> value)
    {
        std::lock_guard guard(lock);
        update = std::move(value);
    }

    mutable std::atomic<int> reads{0};
    mutable std::atomic<int> fingerprintReads{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> fail{false};
    std::atomic<bool> throws{false};
    mutable std::atomic<int> updateReads{0};
    std::atomic<bool> holdUpdate{false};
    mutable std::mutex lock; // guards fingerprint and update
    std::optional<QDateTime> fingerprint = QDateTime::fromSecsSinceEpoch(1000);
    std::optional<GitWorktreeUpdate> update;
};

GitWorktreeUpdate updateOf(const QString &key, GitWorktreeUpdate::File file)
{
    GitWorktreeUpdate update;
    update.files.insert(key, file);
    return update;
}

const GitWorktreeUpdate::File modifiedFile{true, GitFileStatus::Change::modified, false};
const GitWorktreeUpdate::File cleanFile{true, std::nullopt, false};

GitStatusResult waitFor(QFuture<GitStatusResult> future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return future.isFinished() && future.resultCount() > 0 ? future.result() : GitStatusResult{};
}

struct Fixture {
    Fixture()
    {
        QDir().mkpath(dir.path() + "/repo/sub");
        QFile::link(dir.path() + "/repo", dir.path() + "/link");
        store = std::make_unique<GitStatusStore>(reader, [this](const QString &directory) -> std::optional<QString> {
            if (rootLookupThrows.load())
                throw std::runtime_error("the root lookup failed");
            const QString key = pathKey(directory);
            if (!key.startsWith(pathKey(dir.path() + "/repo")))
                return std::nullopt;
            // Report the root the way the folder was reached.
            return directory.contains("/link") ? dir.path() + "/link" : dir.path() + "/repo";
        });
    }
    QString path(const QString &relative) const { return dir.path() + "/" + relative; }

    QTemporaryDir dir;
    std::shared_ptr<FakeStatusReader> reader = std::make_shared<FakeStatusReader>();
    std::atomic<bool> rootLookupThrows{false};
    std::unique_ptr<GitStatusStore> store;
};

using Policy = GitStatusRefreshPolicy;
using Target = GitComparisonTarget;

} // namespace

TEST(GitStatusStore, ConcurrentRequestsShareOneRead)
{
    Fixture f;
    f.reader->hold = true;
    auto first = f.store->statuses(f.path("repo"), Target::head, Policy::always);
    auto second = f.store->statuses(f.path("repo/sub"), Target::head, Policy::always);
    auto viaLink = f.store->statuses(f.path("link"), Target::head, Policy::onlyIfIndexChanged);
    auto otherTarget = f.store->statuses(f.path("repo"), Target::parentBranch, Policy::always);
    QTest::qWait(100);
    f.reader->hold = false;
    const GitStatusResult a = waitFor(first);
    EXPECT_EQ(waitFor(second).statuses, a.statuses);
    const GitStatusResult linked = waitFor(viaLink);
    EXPECT_EQ(linked.statuses, a.statuses);
    EXPECT_EQ(linked.repositoryRoot, f.path("link")); // the root as the lookup gave it
    EXPECT_NE(waitFor(otherTarget).statuses, a.statuses);
    EXPECT_EQ(f.reader->reads, 2);
    EXPECT_EQ(f.store->cachedSnapshotCount(), 2);
}

TEST(GitStatusStore, ReusesTheCacheOnlyWhileTheIndexIsUnchanged)
{
    Fixture f;
    QSignalSpy changes(f.store.get(), &GitStatusStore::cacheChanged);
    // Nothing cached yet: the reuse policy reads.
    const auto first = waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::onlyIfIndexChanged));
    EXPECT_EQ(f.reader->reads, 1);
    EXPECT_EQ(changes.count(), 1);

    EXPECT_EQ(waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::onlyIfIndexChanged)), first);
    EXPECT_EQ(f.reader->reads, 1);

    f.reader->setFingerprint(QDateTime::fromSecsSinceEpoch(2000));
    EXPECT_NE(waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::onlyIfIndexChanged)), first);
    EXPECT_EQ(f.reader->reads, 2);

    waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always));
    EXPECT_EQ(f.reader->reads, 3);

    // A missing index on both sides counts as unchanged.
    f.reader->setFingerprint(std::nullopt);
    waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always));
    waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::onlyIfIndexChanged));
    EXPECT_EQ(f.reader->reads, 4);
}

TEST(GitStatusStore, FailedReadKeepsTheLastGoodSnapshot)
{
    Fixture f;
    const auto good = waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always));
    ASSERT_FALSE(good.statuses.isEmpty());
    f.reader->fail = true;
    f.reader->hold = true;
    auto failing = f.store->statuses(f.path("repo"), Target::head, Policy::always);
    auto joined = f.store->statuses(f.path("repo"), Target::head, Policy::always);
    QTest::qWait(50);
    f.reader->hold = false;
    EXPECT_EQ(waitFor(failing), good);
    EXPECT_EQ(waitFor(joined), good);

    // Without anything good before: a result that carries only the root.
    const auto bare = waitFor(f.store->statuses(f.path("repo"), Target::defaultBranch, Policy::always));
    EXPECT_EQ(bare.repositoryRoot, f.path("repo"));
    EXPECT_TRUE(bare.statuses.isEmpty());
    EXPECT_EQ(bare.indexURL, std::nullopt);

    EXPECT_EQ(waitFor(f.store->statuses(f.dir.path(), Target::head, Policy::always)), GitStatusResult::empty());
}

// A read that throws (memory or threads running out) is a failed read: it
// ends for everyone waiting on it, and the next request reads again instead
// of joining a read that never finishes.
TEST(GitStatusStore, AReadThatThrowsEndsLikeAFailedOne)
{
    Fixture f;
    const auto good = waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always));
    ASSERT_FALSE(good.statuses.isEmpty());

    f.reader->throws = true;
    f.reader->hold = true;
    auto throwing = f.store->statuses(f.path("repo"), Target::head, Policy::always);
    auto joined = f.store->statuses(f.path("repo/sub"), Target::head, Policy::always);
    QTest::qWait(50);
    f.reader->hold = false;
    EXPECT_EQ(waitFor(throwing), good);
    EXPECT_EQ(waitFor(joined), good);
    EXPECT_EQ(f.store->waitingForReads(), 0);
    // Nothing good before it: the root alone.
    const auto bare = waitFor(f.store->statuses(f.path("repo"), Target::defaultBranch, Policy::always));
    EXPECT_EQ(bare.repositoryRoot, f.path("repo"));
    EXPECT_TRUE(bare.statuses.isEmpty());
    // The fingerprint throwing too: the reuse check reads instead.
    const int readsBefore = f.reader->reads;
    EXPECT_EQ(waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::onlyIfIndexChanged)), good);
    EXPECT_EQ(f.reader->reads, readsBefore + 1);

    f.reader->throws = false;
    const auto fresh = waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always));
    EXPECT_EQ(f.reader->reads, readsBefore + 2);
    EXPECT_NE(fresh, good);

    // A root lookup that throws finds no repository.
    f.rootLookupThrows = true;
    EXPECT_EQ(waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always)), GitStatusResult::empty());
}

TEST(GitStatusStore, ReadsARealRepository)
{
    tandro::test::GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}});
    scratch.write("app/a.md", "b\n");
    auto files = std::make_shared<DefaultFileReader>();
    auto repository = std::make_shared<GitRepository>(files);
    GitStatusStore store(
        std::make_shared<GitStatusReader>(repository, std::make_shared<GitComparisonBaseResolver>(), files),
        [repository](const QString &directory) { return repository->root(directory + "/x").root(); });
    const auto result = waitFor(store.statuses(scratch.path("app"), Target::head, Policy::always));
    EXPECT_EQ(result.repositoryRoot, scratch.path("app"));
    EXPECT_EQ(result.statuses.keys(), QStringList{pathKey(scratch.path("app/a.md"))});
}

namespace {

struct WatchLog {
    QStringList events;
};

class FakeWatch final : public FileWatching {
public:
    FakeWatch(WatchLog &log, QString path) : m_log(log), m_path(std::move(path)) { m_log.events << "start " + m_path; }
    void stop() override { m_log.events << "stop " + m_path; }

private:
    WatchLog &m_log;
    QString m_path;
};

} // namespace

TEST(GitIndexWatch, StartsReplacesAndStops)
{
    QTemporaryDir dir;
    QFile(dir.path() + "/index").open(QIODevice::WriteOnly);
    QFile(dir.path() + "/other").open(QIODevice::WriteOnly);
    QFile::link(dir.path() + "/index", dir.path() + "/alias");
    WatchLog log;
    int changes = 0;
    std::function<void()> given;
    GitIndexWatch watch([&](const QString &path, std::function<void()> onChange) {
        given = onChange;
        return std::make_unique<FakeWatch>(log, path);
    });
    QObject::connect(&watch, &GitIndexWatch::indexChanged, [&] { ++changes; });

    watch.update(dir.path() + "/index");
    watch.update(dir.path() + "/alias"); // the same file through a link
    EXPECT_EQ(log.events, QStringList{"start " + dir.path() + "/index"});
    given();
    EXPECT_EQ(changes, 1);

    watch.update(dir.path() + "/other");
    EXPECT_EQ(log.events, (QStringList{"start " + dir.path() + "/index", "stop " + dir.path() + "/index",
                                       "start " + dir.path() + "/other"}));
    watch.update(std::nullopt);
    EXPECT_EQ(log.events.last(), "stop " + dir.path() + "/other");
    EXPECT_EQ(watch.watchedPath(), std::nullopt);
}

// A changed file read alone is laid over the cached snapshot and published
// without a whole read; where it cannot be, a whole read stands in.
TEST(GitStatusStore, ChangedFilesAreLaidOverTheCache)
{
    Fixture f;
    QSignalSpy changes(f.store.get(), &GitStatusStore::cacheChanged);
    const QString file = f.path("repo/sub/a.md");
    // Nothing cached yet: a whole read.
    waitFor(f.store->filesChanged(f.path("repo"), Target::head, {file}));
    EXPECT_EQ(f.reader->reads, 1);
    EXPECT_EQ(f.reader->updateReads, 0);

    f.reader->setUpdate(updateOf(file, modifiedFile));
    const GitStatusResult quick = waitFor(f.store->filesChanged(f.path("repo/sub"), Target::head, {file}));
    EXPECT_EQ(f.reader->reads, 1);
    EXPECT_EQ(quick.statuses.value(file).worktreeChange, GitFileStatus::Change::modified);
    EXPECT_TRUE(quick.statuses.contains(f.path("repo/read1-2"))); // the rest as the whole read left it
    EXPECT_EQ(quick.repositoryRoot, f.path("repo"));
    EXPECT_EQ(changes.count(), 2);
    // Published: every window's next look at the cache sees it.
    EXPECT_EQ(waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::onlyIfIndexChanged)), quick);
    f.reader->setUpdate(updateOf(file, cleanFile));
    EXPECT_FALSE(waitFor(f.store->filesChanged(f.path("repo"), Target::head, {file})).statuses.contains(file));

    struct Fallback {
        const char *name;
        std::function<void()> arrange;
        QStringList files;
    };
    const std::vector<Fallback> fallbacks{
        {"more files than are read alone", [] {},
         [&] {
             QStringList many;
             for (int i = 0; i <= GitStatusStore::kMostFilesReadAlone; ++i)
                 many << f.path("repo/f" + QString::number(i));
             return many;
         }()},
        {"no file given", [] {}, {}},
        {"the reader cannot read them alone", [&] { f.reader->setUpdate(std::nullopt); }, {file}},
        {"read against another index",
         [&] {
             GitWorktreeUpdate other = updateOf(file, modifiedFile);
             other.indexFingerprint = QDateTime::fromSecsSinceEpoch(5000);
             f.reader->setUpdate(other);
         },
         {file}},
    };
    for (const Fallback &fallback : fallbacks) {
        SCOPED_TRACE(fallback.name);
        fallback.arrange();
        const int reads = f.reader->reads;
        const GitStatusResult result = waitFor(f.store->filesChanged(f.path("repo"), Target::head, fallback.files));
        EXPECT_EQ(f.reader->reads, reads + 1);
        EXPECT_TRUE(result.statuses.contains(f.path("repo/read") + QString::number(reads + 1) + "-2"));
    }
}

// What the cache shows of a file is never older than what it showed: a
// whole read that started before a file was read alone keeps the newer
// reading of it, one that started after wins, and a quick read overtaken by
// a later whole read is dropped.
TEST(GitStatusStore, TheNewestReadOfAFileWins)
{
    Fixture f;
    const QString file = f.path("repo/a.md");
    waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always));

    // A whole read running from before the save finishes after the quick read.
    f.reader->hold = true;
    auto earlier = f.store->statuses(f.path("repo"), Target::head, Policy::always);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.reader->reads == 2; }, 20000));
    f.reader->setUpdate(updateOf(file, modifiedFile));
    EXPECT_TRUE(waitFor(f.store->filesChanged(f.path("repo"), Target::head, {file})).statuses.contains(file));
    f.reader->hold = false;
    EXPECT_TRUE(waitFor(earlier).statuses.contains(file));

    // The safety net: a whole read that started after it wins.
    const GitStatusResult later = waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always));
    EXPECT_FALSE(later.statuses.contains(file));
    EXPECT_EQ(waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::onlyIfIndexChanged)), later);

    // A quick read that a whole read overtakes is not laid.
    f.reader->holdUpdate = true;
    auto overtaken = f.store->filesChanged(f.path("repo"), Target::head, {file});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.reader->updateReads == 2; }, 20000));
    const GitStatusResult whole = waitFor(f.store->statuses(f.path("repo"), Target::head, Policy::always));
    f.reader->holdUpdate = false;
    EXPECT_EQ(waitFor(overtaken), whole);
    EXPECT_FALSE(whole.statuses.contains(file));
}

// HEAD or the comparison base moved while the index stayed as it was (a
// soft reset, a ref updated, a fetch): the check that reuses the cache
// reads again, and a read of single files is not laid over the stale
// staged side. The watch follows the files those refs are read from.
TEST(GitStatusStore, AMovedHeadOrBaseIsReadAgain)
{
    tandro::test::GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}, {"b.md", "b\n"}});
    scratch.write("app/a.md", "a2\n");
    scratch.git("app", {"commit", "-q", "-am", "second"});
    scratch.git("app", {"update-ref", "refs/remotes/origin/main", "HEAD~1"});
    scratch.git("app", {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    auto files = std::make_shared<DefaultFileReader>();
    auto repository = std::make_shared<GitRepository>(files);
    GitStatusStore store(
        std::make_shared<GitStatusReader>(repository, std::make_shared<GitComparisonBaseResolver>(), files),
        [repository](const QString &directory) { return repository->root(directory + "/x").root(); });
    const QString a = pathKey(scratch.path("app/a.md"));
    const QString b = pathKey(scratch.path("app/b.md"));
    const GitFileStatus staged{GitFileStatus::Change::modified, std::nullopt, false, std::nullopt};

    const GitStatusResult first = waitFor(store.statuses(scratch.path("app"), Target::head, Policy::always));
    EXPECT_TRUE(first.statuses.isEmpty());
    const QString gitDir = pathKey(scratch.path("app/.git"));
    EXPECT_TRUE(first.referenceFiles.contains(gitDir + "/HEAD"));
    EXPECT_TRUE(first.referenceFiles.contains(gitDir + "/refs/heads/main"));

    // A soft reset: the index is untouched, the commit it is compared with
    // is not.
    scratch.git("app", {"reset", "-q", "--soft", "HEAD~1"});
    EXPECT_EQ(waitFor(store.statuses(scratch.path("app"), Target::head, Policy::onlyIfIndexChanged)).statuses.value(a),
              staged);

    // Moved back by hand, then a file read alone: the staged side it would
    // be laid over is stale, so a whole read tells both.
    EXPECT_EQ(waitFor(store.statuses(scratch.path("app"), Target::head, Policy::always)).statuses.value(a), staged);
    scratch.git("app", {"update-ref", "refs/heads/main", "ORIG_HEAD"});
    scratch.write("app/b.md", "b2\n");
    const GitStatusResult quick = waitFor(store.filesChanged(scratch.path("app"), Target::head, {b}));
    EXPECT_FALSE(quick.statuses.contains(a));
    EXPECT_EQ(quick.statuses.value(b), (GitFileStatus{std::nullopt, GitFileStatus::Change::modified, false, {}}));

    // The base: origin/main moved by a fetch.
    const GitStatusResult based = waitFor(store.statuses(scratch.path("app"), Target::defaultBranch, Policy::always));
    EXPECT_EQ(based.statuses.value(a).branchChange, GitFileStatus::Change::modified);
    EXPECT_TRUE(based.referenceFiles.contains(gitDir + "/refs/remotes/origin/main"));
    scratch.git("app", {"update-ref", "refs/remotes/origin/main", "HEAD"});
    EXPECT_EQ(waitFor(store.statuses(scratch.path("app"), Target::defaultBranch, Policy::onlyIfIndexChanged))
                  .statuses.value(a)
                  .branchChange,
              std::nullopt);
}

TEST(GitIndexWatch, WatchesTheReferenceFilesWithTheIndex)
{
    WatchLog log;
    int changes = 0;
    std::vector<std::function<void()>> given;
    GitIndexWatch watch([&](const QString &path, std::function<void()> onChange) {
        given.push_back(onChange);
        return std::make_unique<FakeWatch>(log, path);
    });
    QObject::connect(&watch, &GitIndexWatch::indexChanged, [&] { ++changes; });
    watch.update(QString("/r/.git/index"), {"/r/.git/HEAD", "/r/.git/refs/heads/main"});
    watch.update(QString("/r/.git/index"), {"/r/.git/HEAD", "/r/.git/refs/heads/main"});
    EXPECT_EQ(log.events, (QStringList{"start /r/.git/index", "start /r/.git/HEAD", "start /r/.git/refs/heads/main"}));
    for (const auto &changed : given)
        changed();
    EXPECT_EQ(changes, 3);
    // Another branch checked out: its ref is watched instead.
    log.events.clear();
    watch.update(QString("/r/.git/index"), {"/r/.git/HEAD", "/r/.git/refs/heads/other"});
    EXPECT_EQ(log.events, (QStringList{"stop /r/.git/index", "stop /r/.git/HEAD", "stop /r/.git/refs/heads/main",
                                       "start /r/.git/index", "start /r/.git/HEAD", "start /r/.git/refs/heads/other"}));
}
