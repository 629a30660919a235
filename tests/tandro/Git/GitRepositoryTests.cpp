#include "tests/tandro/Git/GitTestRepository.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatusReader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace tandro;
using tandro::test::GitScratch;

namespace {

GitRepository makeRepository()
{
    return GitRepository(std::make_shared<DefaultFileReader>());
}

} // namespace

TEST(GitRepository, RootLookupOutcomes)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"docs/a.md", "a\n"}});
    scratch.write("plain/x.md", "x");
    QDir().mkpath(scratch.path("bare.git"));
    scratch.git("bare.git", {"init", "-q", "--bare"});
    const GitRepository repository = makeRepository();

    EXPECT_EQ(repository.root(scratch.path("app/docs/a.md")), GitRootLookup::found(scratch.path("app")));
    EXPECT_EQ(repository.root(scratch.path("plain/x.md")), GitRootLookup::noRepository());
    // A bare repository has no working files: not a repository, not unusable.
    EXPECT_EQ(repository.root(scratch.path("bare.git/config")), GitRootLookup::noRepository());

    // A .git file that points nowhere is found but cannot be opened.
    scratch.write("broken/.git", "gitdir: /nonexistent/place\n");
    EXPECT_EQ(repository.root(scratch.path("broken/file.md")), GitRootLookup::unusable());
}

// A repository whose index no reader can read has no status to show (the
// sidebar's "cannot be read") and no tracked files; its root is still
// found, for what does without them. A split index git wrote reads as usual.
TEST(GitRepository, RepositoryWithADamagedIndexHasNoStatusToRead)
{
    tandro::test::checkEachDamagedRepository([](const QString &root) {
        const GitRepository repository = makeRepository();
        return !GitRepository::statusReadable(root) && !repository.trackedFiles(root).has_value() &&
               repository.root(root + "/a.md") == GitRootLookup::found(root);
    });
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}});
    EXPECT_TRUE(GitRepository::statusReadable(scratch.path("app")));
    scratch.git("app", {"update-index", "--split-index"});
    EXPECT_TRUE(GitRepository::statusReadable(scratch.path("app")));
    EXPECT_TRUE(GitRepository::statusReadable(scratch.path("plain")));
}

// Where git refuses HEAD (it names itself, or packed-refs holds garbage),
// the repository cannot be read: no status that shows every file as added.
TEST(GitRepository, RepositoryWhoseHeadGitRefusesHasNoStatusToRead)
{
    struct Damage {
        const char *name;
        const char *file;
        QByteArray content;
    };
    const std::vector<Damage> damages{
        {"HEAD naming itself", "HEAD", "ref: HEAD\n"},
        {"garbage in packed-refs", "packed-refs", "garbage here\nnot a ref\n"},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        GitScratch scratch;
        scratch.makeRepository("app", {{"a.md", "a\n"}});
        scratch.git("app", {"pack-refs", "--all"});
        scratch.write(QString("app/.git/") + damage.file, damage.content);
        EXPECT_FALSE(GitRepository::statusReadable(scratch.path("app")));
        auto files = std::make_shared<DefaultFileReader>();
        const GitStatusReader reader(std::make_shared<GitRepository>(files),
                                     std::make_shared<GitComparisonBaseResolver>(), files);
        EXPECT_FALSE(reader.status(scratch.path("app"), GitComparisonTarget::head).has_value());
    }
    // A branch with no commit yet is no damage.
    GitScratch scratch;
    scratch.makeRepository("app");
    scratch.write("app/a.md", "a\n");
    EXPECT_TRUE(GitRepository::statusReadable(scratch.path("app")));
}

TEST(GitRepository, RepositoryOwnedByAnotherUserIsUnusable)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    GitScratch scratch;
    scratch.makeRepository("foreign", {{"a.md", "a"}});
    ASSERT_EQ(chown(QFile::encodeName(scratch.path("foreign/.git")).constData(), 4242, 4242), 0);
    ASSERT_EQ(chown(QFile::encodeName(scratch.path("foreign")).constData(), 4242, 4242), 0);
    const GitRepository repository = makeRepository();
    EXPECT_EQ(repository.root(scratch.path("foreign/a.md")), GitRootLookup::unusable());
    EXPECT_FALSE(repository.trackedFiles(scratch.path("foreign")).has_value());
}

TEST(GitRepository, TrackedFilesListEveryIndexEntry)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a"}, {"dir/b [1].md", "b"}});
    scratch.write("app/untracked.md", "u");
    const auto files = makeRepository().trackedFiles(scratch.path("app"));
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(*files, (QStringList{scratch.path("app/a.md"), scratch.path("app/dir/b [1].md")}));

    GitScratch empty;
    empty.makeRepository("fresh");
    EXPECT_EQ(makeRepository().trackedFiles(empty.path("fresh")), QStringList());
}

// Every index entry (conflict stages each), in the index's order, for index
// versions 2 to 4 and for a split index. Names that are not ASCII, not
// UTF-8, or longer than the entry's length field go through their own paths
// in the reader.
TEST(GitRepository, TrackedFilesAgreeWithGitForEveryIndexForm)
{
    GitScratch scratch;
    QString deep;
    for (int i = 0; i < 18; ++i)
        deep += QString(240, QChar('a' + i)) + '/';
    scratch.makeRepository(
        "app",
        {{"a.md", "a\n"}, {"grüße/naïve.md", "n\n"}, {"b/c.md", "c\n"}, {"b-c.md", "d\n"}, {"conflict.md", "base\n"}});
    const QByteArray root = QFile::encodeName(scratch.path("app"));
    const int fd = ::open((root + "/caf\xe9.md").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    scratch.git("app", {"add", "-A"});
    scratch.git("app", {"commit", "-q", "-m", "odd"});
    scratch.git("app", {"checkout", "-q", "-b", "other"});
    scratch.write("app/conflict.md", "other\n");
    scratch.git("app", {"commit", "-q", "-am", "other"});
    scratch.git("app", {"checkout", "-q", "main"});
    scratch.write("app/conflict.md", "main\n");
    scratch.git("app", {"commit", "-q", "-am", "main"});
    scratch.git("app", {"merge", "-q", "other"}, /*mayFail=*/true);
    // Longer than the file system allows, so only in the index.
    const QString blob = scratch.git("app", {"hash-object", "-w", "a.md"});
    scratch.git("app", {"update-index", "--add", "--cacheinfo", "100644," + blob + "," + deep + "long.md"});

    const auto expected = [&] {
        QStringList files;
        // "<mode> <id> <stage>\t<path>", one per entry.
        for (const QByteArray &line : scratch.gitBytes("app", {"ls-files", "--stage", "-z"}).split('\0')) {
            if (!line.isEmpty())
                files << scratch.path("app/") + decodeFileName(line.mid(line.indexOf('\t') + 1));
        }
        return files;
    };
    const GitRepository repository = makeRepository();
    for (const char *version : {"2", "3", "4"}) {
        SCOPED_TRACE(version);
        scratch.git("app", {"update-index", "--index-version", version});
        const QStringList want = expected();
        ASSERT_EQ(want.size(), 9);
        EXPECT_EQ(repository.trackedFiles(scratch.path("app")), want);
        const auto index = repository.trackedFileIndex(scratch.path("app"));
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(index->candidates(), want);
        EXPECT_EQ(index->matches("naïve.md"), QStringList{scratch.path("app/grüße/naïve.md")});
        EXPECT_EQ(index->matches("conflict.md").size(), 3);
        EXPECT_TRUE(index->contains(scratch.path("app/") + decodeFileName("caf\xe9.md")));
        EXPECT_EQ(index->matches("long.md"), QStringList{scratch.path("app/" + deep + "long.md")});
    }
    scratch.git("app", {"update-index", "--split-index"});
    scratch.git("app", {"rm", "-q", "--cached", "a.md"});
    scratch.write("app/added.md", "added\n");
    scratch.git("app", {"add", "added.md"});
    scratch.git("app", {"update-index", "--add", "--cacheinfo", "100644," + blob + ",b/c.md"});
    ASSERT_FALSE(QDir(scratch.path("app/.git")).entryList({"sharedindex.*"}).isEmpty());
    EXPECT_EQ(repository.trackedFiles(scratch.path("app")), expected());
}

// A sparse index folds the folders outside the checkout into one entry each;
// the list holds every file in them, as git's does, names that are not UTF-8
// (read from the folded folder's tree) included.
TEST(GitRepository, TrackedFilesOfASparseIndex)
{
    GitScratch scratch;
    scratch.makeRepository("app",
                           {{"in/a.md", "a\n"}, {"out/b.md", "b\n"}, {"out/sub/c.md", "c\n"}, {"top.md", "t\n"}});
    const QByteArray root = QFile::encodeName(scratch.path("app"));
    const int fd = ::open((root + "/out/sub/caf\xe9.md").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    scratch.git("app", {"add", "-A"});
    scratch.git("app", {"commit", "-q", "-m", "odd"});
    scratch.git("app", {"sparse-checkout", "set", "--cone", "--sparse-index", "in"});
    ASSERT_TRUE(scratch.git("app", {"ls-files", "--sparse"}).contains("out/\n") ||
                scratch.git("app", {"ls-files", "--sparse"}).endsWith("out/"));
    QStringList want;
    for (const QByteArray &line : scratch.gitBytes("app", {"ls-files", "-z"}).split('\0')) {
        if (!line.isEmpty())
            want << scratch.path("app/") + decodeFileName(line);
    }
    ASSERT_EQ(want.size(), 5);
    const auto files = makeRepository().trackedFiles(scratch.path("app"));
    EXPECT_EQ(files, want);
    // The name keeps the bytes git holds.
    ASSERT_TRUE(files.has_value());
    EXPECT_TRUE(std::any_of(files->begin(), files->end(),
                            [&](const QString &f) { return encodeFileName(f) == root + "/out/sub/caf\xe9.md"; }));
}

TEST(GitRepository, GitDirectoryBehindAGitFile)
{
    GitScratch scratch;
    QDir().mkpath(scratch.path("dir/.git"));
    struct Case {
        const char *name;
        QByteArray content;
        QString expected;
    };
    const Case cases[] = {
        {"relative", "gitdir: ../main/.git/worktrees/x\n", scratch.path("main/.git/worktrees/x")},
        {"absolute", "gitdir: /srv/repo.git\n", "/srv/repo.git"},
        {"crlf", "gitdir: ../main/.git/worktrees/y\r\n", scratch.path("main/.git/worktrees/y")},
        {"spaces", "\n  gitdir:\t/srv/other.git  \n", "/srv/other.git"},
        {"noline", "something else\n", QString()},
    };
    const GitRepository repository = makeRepository();
    for (const Case &c : cases) {
        const QString root = scratch.path(QString::fromLatin1(c.name));
        scratch.write(QString::fromLatin1(c.name) + "/.git", c.content);
        const QString expected = c.expected.isEmpty() ? root + "/.git" : c.expected;
        EXPECT_EQ(repository.gitDirectory(root), expected) << c.name;
    }
    EXPECT_EQ(repository.gitDirectory(scratch.path("dir")), scratch.path("dir/.git"));
    EXPECT_EQ(repository.gitDirectory(scratch.path("missing")), scratch.path("missing/.git"));
}

TEST(GitRepository, IdentityAndWorktrees)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a"}});
    scratch.git("app", {"worktree", "add", "-q", "-b", "feature", "../feature"});
    scratch.git("app", {"worktree", "add", "-q", "--detach", "../detached"});
    const GitRepository repository = makeRepository();

    EXPECT_EQ(repository.repositoryIdentity(scratch.path("app")), (RepositoryIdentity{"app", scratch.path("app")}));
    EXPECT_EQ(repository.repositoryIdentity(scratch.path("feature")),
              (RepositoryIdentity{"app (feature)", scratch.path("app")}));

    // The main worktree first, then the linked ones by path, whatever order
    // the file system lists them in.
    const std::vector<GitWorktree> expected{
        {scratch.path("app"), true, QString("main")},
        {scratch.path("detached"), false, std::nullopt},
        {scratch.path("feature"), false, QString("feature")},
    };
    EXPECT_EQ(repository.worktrees(scratch.path("app")), expected);
    EXPECT_EQ(repository.worktrees(scratch.path("feature")), expected);

    // A worktree folder that was deleted is still listed, without a branch.
    QDir(scratch.path("feature")).removeRecursively();
    const auto afterDelete = repository.worktrees(scratch.path("app"));
    ASSERT_EQ(afterDelete.size(), 3u);
    EXPECT_EQ(afterDelete[2].root, scratch.path("feature"));
    EXPECT_EQ(afterDelete[2].branch, std::nullopt);

    // A worktree whose main repository was deleted reads as nothing.
    QDir(scratch.path("app")).removeRecursively();
    EXPECT_TRUE(repository.worktrees(scratch.path("detached")).empty());
    EXPECT_EQ(repository.root(scratch.path("detached/a.md")), GitRootLookup::unusable());
}

TEST(GitRepository, RemoteFileLinks)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"docs/read me.md", "a"}, {"top.md", "t"}});
    const GitRepository repository = makeRepository();
    const QString file = scratch.path("app/docs/read me.md");

    EXPECT_EQ(repository.remoteFileLink(file), std::nullopt); // no origin
    struct Case {
        QString remote;
        RemoteForge forge;
        QString url;
    };
    const Case cases[] = {
        {"git@github.com:owner/repo.git", RemoteForge::gitHub,
         "https://github.com/owner/repo/blob/main/docs/read%20me.md"},
        {"https://user:s3cret@GitLab.com/group/sub/project.git", RemoteForge::gitLab,
         "https://gitlab.com/group/sub/project/-/blob/main/docs/read%20me.md"},
        {"ssh://git@bitbucket.org:22/team/repo/extra", RemoteForge::bitbucket,
         "https://bitbucket.org/team/repo/src/main/docs/read%20me.md"},
    };
    scratch.git("app", {"remote", "add", "origin", "https://example.invalid/x/y.git"});
    EXPECT_EQ(repository.remoteFileLink(file), std::nullopt); // unknown host
    for (const Case &c : cases) {
        scratch.git("app", {"remote", "set-url", "origin", c.remote});
        const auto link = repository.remoteFileLink(file);
        ASSERT_TRUE(link.has_value()) << c.remote.toStdString();
        EXPECT_EQ(link->forge, c.forge);
        EXPECT_EQ(link->url.toString(QUrl::FullyEncoded), c.url);
        EXPECT_FALSE(link->url.toString().contains("s3cret"));
    }
    EXPECT_EQ(repository.remoteFileLink(scratch.path("app")), std::nullopt); // the root itself

    // Other hosts come from the settings, not from the code.
    const GitRepository selfHosted(std::make_shared<DefaultFileReader>(), RemoteForgeHosts{"code.example.org", "", ""});
    scratch.git("app", {"remote", "set-url", "origin", "git@code.example.org:o/r.git"});
    ASSERT_TRUE(selfHosted.remoteFileLink(file).has_value());
    EXPECT_EQ(selfHosted.remoteFileLink(file)->url.host(), "code.example.org");

    scratch.git("app", {"checkout", "-q", "--detach"});
    EXPECT_EQ(selfHosted.remoteFileLink(file), std::nullopt);
}

TEST(RemoteForge, ParsingRemotes)
{
    using RemoteForgeRules::resolve;
    struct Case {
        QString remote;
        std::optional<std::pair<RemoteForge, QString>> expected;
    };
    const Case cases[] = {
        {"git@github.com:owner/repo.git", std::make_pair(RemoteForge::gitHub, QString("owner/repo"))},
        {"  https://GITHUB.com/Owner/Repo \n", std::make_pair(RemoteForge::gitHub, QString("Owner/Repo"))},
        {"ssh://git@github.com:22/owner/repo.git", std::make_pair(RemoteForge::gitHub, QString("owner/repo"))},
        {"https://gitlab.com/group/sub/project.git", std::make_pair(RemoteForge::gitLab, QString("group/sub/project"))},
        {"https://bitbucket.org/owner/repo/extra", std::make_pair(RemoteForge::bitbucket, QString("owner/repo"))},
        {"https://github.com/owner/repo/extra", std::make_pair(RemoteForge::gitHub, QString("owner/repo"))},
        {"git@github.com:owner", std::nullopt},
        {"git@github.com:owner/.git", std::nullopt},
        {"https://www.github.com/owner/repo", std::nullopt},
        {"https://github.com.evil.example/owner/repo", std::nullopt},
        {"/local/path/repo", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolve(c.remote), c.expected) << c.remote.toStdString();
    EXPECT_EQ(RemoteForgeRules::blobPath("o/r", "feature/x", "a.md", RemoteForge::gitHub), "/o/r/blob/feature/x/a.md");
    EXPECT_EQ(RemoteForgeRules::displayName(RemoteForge::gitLab), "GitLab");
}
