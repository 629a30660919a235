#include "tests/tandro/Git/GitTestRepository.h"

#include "TandroKit/Files/PathKey.h"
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

    mutable std::atomic<int> reads{0};
    mutable std::atomic<int> fingerprintReads{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> fail{false};
    std::atomic<bool> throws{false};
    mutable std::mutex lock; // guards fingerprint
    std::optional<QDateTime> fingerprint = QDateTime::fromSecsSinceEpoch(1000);
};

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
    GitIndexWatch watch(
        [&](const QString &path, std::function<void()> onChange) {
            given = onChange;
            return std::make_unique<FakeWatch>(log, path);
        },
        [&] { ++changes; });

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
