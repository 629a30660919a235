// Repositories whose own files are hostile: a FIFO (an open that waits for a
// writer forever), a link to /dev/zero (a read that never ends) or a huge
// sparse file. Each case that could hang or eat memory runs in a child with
// a time limit and a memory cap, so a fault fails the test instead of the run.
#include "tests/support/TestSupport.h"
#include "tests/tandro/Git/GitTestRepository.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "tandro/Git/GitDiffReader.h"
#include "tandro/Git/GitLibrary.h"
#include "tandro/Git/GitReadBound.h"
#include "tandro/Git/GitStatusReader.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;
using tandro::test::BoundedRun;
using tandro::test::GitScratch;
using tandro::test::runBounded;

namespace {

enum class Hostile { fifo, deviceLink, sparse };

const char *name(Hostile kind)
{
    switch (kind) {
    case Hostile::fifo:
        return "FIFO";
    case Hostile::deviceLink:
        return "link to /dev/zero";
    case Hostile::sparse:
        return "sparse 5 GB file";
    }
    return "";
}

// Replaces the file at `path` (made when missing) by the hostile kind.
bool makeHostile(const QString &path, Hostile kind)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    const QByteArray bytes = QFile::encodeName(path);
    switch (kind) {
    case Hostile::fifo:
        return ::mkfifo(bytes.constData(), 0600) == 0;
    case Hostile::deviceLink:
        return ::symlink("/dev/zero", bytes.constData()) == 0;
    case Hostile::sparse: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(5LL << 30);
    }
    }
    return false;
}

// Lets whoever waits in open() on a FIFO go on (it then reads nothing).
void releaseReaders(const QString &fifo)
{
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

GitStatusReader makeReader()
{
    auto files = std::make_shared<DefaultFileReader>();
    return GitStatusReader(std::make_shared<GitRepository>(files), std::make_shared<GitComparisonBaseResolver>(),
                           files);
}

constexpr qint64 memoryCap = 256LL << 20;
constexpr int timeLimitSeconds = 60;

} // namespace

TEST(GitLibrary, RefusesRepositoriesWhoseOwnFilesAreSpecialOrHuge)
{
    struct Case {
        const char *file;
        Hostile kind;
    };
    const Case cases[] = {
        {".git/config", Hostile::fifo},       {".git/config", Hostile::deviceLink}, {".git/config", Hostile::sparse},
        {".git/index", Hostile::fifo},        {".git/index", Hostile::sparse},      {".git/packed-refs", Hostile::fifo},
        {".git/info/exclude", Hostile::fifo}, {".gitattributes", Hostile::fifo},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + name(c.kind));
        GitScratch scratch;
        scratch.makeRepository("app", {{"a.md", "a\n"}});
        scratch.write("app/new.md", "untracked\n");
        const QString root = scratch.path("app");
        ASSERT_TRUE(makeHostile(scratch.path("app/") + c.file, c.kind));
        const BoundedRun run = runBounded(
            [&] {
                return GitLibrary::open(root).failure == GitLibrary::OpenFailure::unusable &&
                       !makeReader().status(root, GitComparisonTarget::head);
            },
            memoryCap, timeLimitSeconds);
        EXPECT_TRUE(run.passed()) << run.describe();
    }
}

// Repositories of format 1 open with the object formats and the extensions
// git knows; one it does not know is nothing to read. Format 0 ignores its
// extensions, as git does.
TEST(GitLibrary, OpensTheFormatsAndExtensionsGitKnows)
{
    struct Case {
        const char *version;
        const char *setting;
        const char *value;
        bool opens;
    };
    const Case cases[] = {
        {"1", "extensions.objectformat", "sha1", true},    {"1", "extensions.objectformat", "sha256", true},
        {"1", "extensions.objectformat", "SHA256", true},  {"1", "extensions.objectformat", "sha512", false},
        {"1", "extensions.worktreeConfig", "true", true},  {"1", "extensions.partialClone", "origin", true},
        {"1", "extensions.preciousObjects", "true", true}, {"1", "extensions.noop", "anything", true},
        {"1", "extensions.somethingNew", "true", false},   {"0", "extensions.somethingNew", "true", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.setting + "=" + c.value);
        GitScratch scratch;
        scratch.makeRepository("app", {{"a.md", "a\n"}});
        scratch.git("app", {"config", "core.repositoryformatversion", c.version});
        scratch.git("app", {"config", c.setting, c.value});
        const GitLibrary::OpenResult opened = GitLibrary::open(scratch.path("app"));
        EXPECT_EQ(opened.handle != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(opened.failure, GitLibrary::OpenFailure::unusable);
        }
        // A SHA-1 repository told it holds other ids is beyond git as well.
        if (QByteArray(c.setting) != "extensions.objectformat") {
            EXPECT_EQ(scratch.gitSucceeds("app", {"status"}), c.opens);
        }
    }
}

TEST(GitReadBound, EndsReadsStuckOnFilesNoCheckLooksAt)
{
    // Files the opening checks do not look at, deep in the repository: the
    // read that meets one ends instead of waiting forever.
    struct Case {
        const char *name;
        const char *fifo;
        std::function<bool(const QString &root)> read;
    };
    const Case cases[] = {
        {"a folder's ignore rules", "sub/.gitignore",
         [](const QString &root) {
             makeReader().status(root, GitComparisonTarget::head);
             return true;
         }},
        {"the loose ref HEAD names", ".git/refs/heads/main",
         [](const QString &root) {
             makeReader().status(root, GitComparisonTarget::head);
             return true;
         }},
        {"a folder's attributes, read for a diff", "sub/.gitattributes",
         [](const QString &root) {
             GitDiffReader(std::make_shared<GitComparisonBaseResolver>())
                 .diff(root + "/sub/t.md", root, GitComparisonTarget::head);
             return true;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GitScratch scratch;
        scratch.makeRepository("app", {{"a.md", "a\n"}, {"sub/t.md", "t\n"}});
        scratch.write("app/sub/new.md", "untracked\n");
        scratch.write("app/sub/t.md", "changed\n");
        const QString root = scratch.path("app");
        ASSERT_TRUE(makeHostile(scratch.path("app/") + c.fifo, Hostile::fifo));
        const BoundedRun run = runBounded(
            [&] {
                GitReadBound::setBoundSecondsForTesting(1);
                return c.read(root);
            },
            memoryCap, timeLimitSeconds);
        EXPECT_TRUE(run.passed()) << run.describe();
    }
}

TEST(GitReadBound, OtherRepositoriesGoOnWhileOneIsStuck)
{
    // More reads of a stuck repository than the pool has threads, then one
    // of a healthy repository: it gets its status.
    GitScratch scratch;
    scratch.makeRepository("stuck", {{"a.md", "a\n"}});
    scratch.makeRepository("healthy", {{"b.md", "b\n"}});
    scratch.write("healthy/b.md", "changed\n");
    const QString fifo = scratch.path("stuck/.git/refs/heads/main");
    ASSERT_TRUE(makeHostile(fifo, Hostile::fifo));
    const int previousBound = GitReadBound::boundSeconds();
    GitReadBound::setBoundSecondsForTesting(1);

    const auto reader = std::make_shared<GitStatusReader>(makeReader());
    QList<QFuture<std::optional<GitStatusSnapshot>>> stuck;
    const int reads = blockingWorkPool(WorkPriority::utility)->maxThreadCount() * 2;
    for (int i = 0; i < reads; ++i) {
        stuck.append(withBlockingWork(WorkPriority::utility, [reader, root = scratch.path("stuck")] {
            return reader->status(root, GitComparisonTarget::head);
        }));
    }
    QFuture<std::optional<GitStatusSnapshot>> healthy =
        withBlockingWork(WorkPriority::utility, [reader, root = scratch.path("healthy")] {
            return reader->status(root, GitComparisonTarget::head);
        });
    const auto allEnded = [&] {
        return std::all_of(stuck.begin(), stuck.end(), [](const auto &future) { return future.isFinished(); });
    };

    EXPECT_TRUE(QTest::qWaitFor([&] { return healthy.isFinished(); }, timeLimitSeconds * 1000));
    EXPECT_TRUE(QTest::qWaitFor(allEnded, timeLimitSeconds * 1000)) << "the stuck reads ended";
    if (healthy.isFinished()) {
        ASSERT_EQ(healthy.resultCount(), 1);
        ASSERT_TRUE(healthy.result().has_value());
        EXPECT_FALSE(healthy.result()->statuses.isEmpty());
    }

    // Whatever still waits on the FIFO is let go, so no thread stays behind.
    while (!allEnded() || !healthy.isFinished()) {
        releaseReaders(fifo);
        QTest::qWait(50);
    }
    GitReadBound::setBoundSecondsForTesting(previousBound);
}
