#include "tests/support/TestSupport.h"
#include "tests/tandro/Git/GitStatusScenarios.h"

#include "tandro/Git/GitObjectFormat.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatusPass.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;
using tandro::test::commitAll;
using tandro::test::gitFolderStamp;
using tandro::test::GitScratch;
using tandro::test::Scenario;
using tandro::test::setModificationTime;
using tandro::test::statusScenarios;

namespace {

QByteArray octal(quint32 mode)
{
    return QByteArray::number(mode, 8).rightJustified(6, '0');
}

QByteArray hex(const git_oid &oid)
{
    char text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(text, sizeof text, &oid);
    return QByteArray(text);
}

QByteArray submoduleField(const GitStatusEntry &entry)
{
    if (!entry.isSubmodule)
        return "N...";
    return QByteArray("S") + (entry.submoduleCommitChanged ? 'C' : '.') + (entry.submoduleModified ? 'M' : '.') +
           (entry.submoduleUntracked ? 'U' : '.');
}

// Our entries written the way `git status --porcelain=v2` writes them, one
// line each (a rename's original path after " <- ").
QByteArrayList porcelain(const std::vector<GitStatusEntry> &entries)
{
    QByteArrayList lines;
    for (const GitStatusEntry &e : entries) {
        const QByteArray xy = QByteArray(1, e.index) + e.worktree;
        switch (e.kind) {
        case GitStatusEntry::Kind::ordinary:
            lines << "1 " + xy + ' ' + submoduleField(e) + ' ' + octal(e.headMode) + ' ' + octal(e.indexMode) + ' ' +
                         octal(e.worktreeMode) + ' ' + hex(e.headId) + ' ' + hex(e.indexId) + ' ' + e.path;
            break;
        case GitStatusEntry::Kind::renamed:
            lines << "2 " + xy + ' ' + submoduleField(e) + ' ' + octal(e.headMode) + ' ' + octal(e.indexMode) + ' ' +
                         octal(e.worktreeMode) + ' ' + hex(e.headId) + ' ' + hex(e.indexId) + ' ' +
                         (e.index != '.' ? e.index : e.worktree) + QByteArray::number(e.renameScore) + ' ' + e.path +
                         " <- " + e.originalPath;
            break;
        case GitStatusEntry::Kind::unmerged:
            lines << "u " + xy + ' ' + submoduleField(e) + ' ' + octal(e.stageModes[0]) + ' ' + octal(e.stageModes[1]) +
                         ' ' + octal(e.stageModes[2]) + ' ' + octal(e.worktreeMode) + ' ' + hex(e.stageIds[0]) + ' ' +
                         hex(e.stageIds[1]) + ' ' + hex(e.stageIds[2]) + ' ' + e.path;
            break;
        case GitStatusEntry::Kind::untracked:
            lines << "? " + e.path;
            break;
        }
    }
    return lines;
}

// git's own output in the same form.
QByteArrayList porcelain(const QByteArray &output)
{
    QByteArrayList fields = output.split('\0');
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    QByteArrayList lines;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QByteArray line = fields[i];
        if (line.startsWith("2 ")) // then the original path
            line += " <- " + fields.value(++i);
        lines << line;
    }
    return lines;
}

// Lines of a SHA-256 repository as far as the pass tells them: each id cut
// to its first 20 bytes, as the pass keeps them, and HEAD's mode and id left
// out (libgit2 reads none of its objects, so only the working tree's side is
// told).
QByteArrayList withoutHeadSide(const QByteArrayList &lines)
{
    static const QRegularExpression longId("(?<= )[0-9a-f]{64}(?= )");
    QByteArrayList reduced;
    for (const QByteArray &line : lines) {
        QString text = QString::fromLatin1(line);
        for (qsizetype at = 0; (at = text.indexOf(longId, at)) >= 0; at += 40)
            text.remove(at + 40, 24);
        QStringList fields = text.split(' ');
        if (fields.size() > 8 && fields[0] == "1") {
            fields[3] = "-";
            fields[6] = "-";
        }
        reduced << fields.join(' ').toLatin1();
    }
    return reduced;
}

std::vector<GitStatusEntry> readWithPass(const QString &root, GitStatHashCache *cache)
{
    GitLibrary::bootstrap();
    auto opened = GitLibrary::open(root);
    EXPECT_TRUE(opened.handle) << root.toStdString();
    if (!opened.handle)
        return {};
    GitStatusPass pass(opened.handle.get(), cache, root, 3);
    auto entries = pass.run();
    EXPECT_TRUE(entries.has_value());
    return entries.value_or(std::vector<GitStatusEntry>{});
}

} // namespace

// The pass agrees with git entry for entry, on a fresh read and on one
// helped by remembered hashes, in every repository of the table (and in the
// repositories some of them hold); so do the worktrees and their branches.
TEST(GitStatusPass, AgreesWithGit)
{
    for (const Scenario &scenario : statusScenarios()) {
        SCOPED_TRACE(scenario.name);
        GitScratch scratch;
        scenario.make(scratch);
        QStringList roots{"app"};
        for (const char *inner : {"app/auto", "app/nomode", "app/norenames", "app/limited", "app/copies", "wt"}) {
            if (QDir(scratch.path(inner)).exists())
                roots << inner;
        }
        for (const QString &folder : roots) {
            SCOPED_TRACE(folder.toStdString());
            GitStatHashCache cache(8, 3);
            const QString root = scratch.path(folder);
            // Ours first: git may not write its index, but we read before it
            // could anyway. Our reads leave the git folder as it was.
            const QByteArrayList before = gitFolderStamp(scratch.git(folder, {"rev-parse", "--absolute-git-dir"}));
            QByteArrayList fresh = porcelain(readWithPass(root, &cache));
            QByteArrayList remembered = porcelain(readWithPass(root, &cache));
            EXPECT_EQ(gitFolderStamp(scratch.git(folder, {"rev-parse", "--absolute-git-dir"})), before);
            QByteArrayList expected = porcelain(scratch.gitBytes(
                folder, {"--no-optional-locks", "status", "--porcelain=v2", "-z", "--untracked-files=all"}));
            if (scratch.git(folder, {"rev-parse", "--show-object-format"}) == "sha256") {
                expected = withoutHeadSide(expected);
                fresh = withoutHeadSide(fresh);
                remembered = withoutHeadSide(remembered);
            }
            EXPECT_EQ(fresh.join('\n').toStdString(), expected.join('\n').toStdString());
            EXPECT_EQ(remembered.join('\n').toStdString(), expected.join('\n').toStdString());
            tandro::test::expectWorktreesAsGitListsThem(scratch, folder);
        }
        // Names that are not UTF-8 are beyond the scratch folder's own
        // clean-up.
        QProcess::execute("rm", {"-rf", "--", scratch.path("app")});
    }
}

// Hashes remembered under one set of line-end rules are not trusted under
// another: the same bytes are stored differently.
TEST(GitStatusPass, RememberedHashesFollowTheRules)
{
    GitScratch scratch;
    // lf.txt is stored with LF, its working file has CRLF and the size the
    // index recorded; crlf.txt is stored with CRLF.
    scratch.makeRepository("app", {{"crlf.txt", "one\r\ntwo\r\n"}});
    scratch.git("app", {"config", "core.autocrlf", "true"});
    scratch.write("app/lf.txt", "one\r\ntwo\r\n");
    scratch.git("app", {"add", "lf.txt"});
    scratch.git("app", {"commit", "-q", "-m", "lf"});
    scratch.git("app", {"config", "core.autocrlf", "false"});
    for (const char *name : {"lf.txt", "crlf.txt"})
        setModificationTime(scratch.path(QString("app/") + name), 1500000000);
    const QString root = scratch.path("app");
    const auto expected = [&] {
        return porcelain(scratch.gitBytes(
            "app", {"--no-optional-locks", "status", "--porcelain=v2", "-z", "--untracked-files=all"}));
    };
    GitStatHashCache cache(8, 3);
    EXPECT_EQ(porcelain(readWithPass(root, &cache)), expected());
    EXPECT_EQ(cache.cachedFileCount(root), 2);
    // Line ends converted on the way in: lf.txt now matches what is stored.
    scratch.git("app", {"config", "core.autocrlf", "true"});
    EXPECT_EQ(porcelain(readWithPass(root, &cache)), expected());
    // A text rule: crlf.txt would now be stored with other line ends.
    scratch.git("app", {"config", "core.autocrlf", "false"});
    scratch.write("app/.git/info/attributes", "crlf.txt text\n");
    EXPECT_EQ(porcelain(readWithPass(root, &cache)), expected());
}

// Nothing in the repository changes by reading it.
TEST(GitStatusPass, ReadsWithoutWriting)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}, {"b.md", "b\n"}});
    for (const char *name : {"a.md", "b.md"})
        setModificationTime(scratch.path(QString("app/") + name), 1500000000);
    const auto stamp = [&] { return gitFolderStamp(scratch.path("app/.git")); };
    const QByteArrayList before = stamp();
    GitStatHashCache cache;
    EXPECT_TRUE(readWithPass(scratch.path("app"), &cache).empty());
    EXPECT_EQ(cache.cachedFileCount(scratch.path("app")), 2);
    EXPECT_TRUE(readWithPass(scratch.path("app"), &cache).empty());
    EXPECT_EQ(stamp(), before);
}

// A damaged index is a status that cannot be read: none, never a crash (a
// shared index naming itself once overflowed the stack).
TEST(GitStatusPass, DamagedIndexGivesNoStatus)
{
    tandro::test::checkEachDamagedRepository([](const QString &root) {
        GitLibrary::bootstrap();
        auto opened = GitLibrary::open(root);
        return opened.handle && !GitStatusPass(opened.handle.get(), nullptr, root, 2).run().has_value();
    });
}

// A large file whose stat data cannot vouch for it is hashed as it is read,
// not held whole: read under a memory cap below its size, it is told as
// git tells it, unchanged or modified.
TEST(GitStatusPass, HashesALargeFileAsItReadsIt)
{
    constexpr qint64 size = 96 << 20;
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}});
    for (const char *name : {"same.bin", "edited.bin"}) {
        QFile file(scratch.path(QString("app/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size)); // sparse: zeros
        file.seek(size / 2);
        file.write("middle");
        file.close();
        // Tracked with no stat data, so only the content can tell.
        const QString id = scratch.git("app", {"hash-object", name});
        scratch.git("app", {"update-index", "--add", "--cacheinfo", QString("100644,%1,%2").arg(id, name)});
    }
    QFile edited(scratch.path("app/edited.bin"));
    ASSERT_TRUE(edited.open(QIODevice::ReadWrite) && edited.seek(size / 2) && edited.write("MIDDLE") == 6);
    edited.close();
    const QString root = scratch.path("app");
    const QByteArrayList expected = porcelain(
        scratch.gitBytes("app", {"--no-optional-locks", "status", "--porcelain=v2", "-z", "--untracked-files=all"}));
    ASSERT_EQ(expected.size(), 2) << expected.join('\n').toStdString();
    const tandro::test::BoundedRun run = tandro::test::runBounded(
        [&] {
            GitLibrary::bootstrap();
            auto opened = GitLibrary::open(root);
            const auto entries = GitStatusPass(opened.handle.get(), nullptr, root, 1).run();
            return entries && porcelain(*entries) == expected;
        },
        size / 3, 60);
    EXPECT_TRUE(run.passed()) << run.describe();
}

// A SHA-256 repository: libgit2 reads none of its objects, so HEAD's side
// is not told, but the working tree's side is, entry for entry as git tells
// it (the index's ids are git's first 20 bytes), files hashed with SHA-256
// whole, piece by piece and through line-end rules; its tracked files are
// listed; nothing in it is written.
TEST(GitStatusPass, ReadsTheWorkingTreeOfASha256Repository)
{
    GitScratch s;
    QDir().mkpath(s.path("app"));
    s.git("app", {"init", "-q", "--object-format=sha256"});
    const QByteArray large = QByteArray("a line of a file larger than one piece\n").repeated(20000);
    const QList<std::pair<QString, QByteArray>> files{{"edited.md", "e\n"},
                                                      {"same-size.md", "aaaa\n"},
                                                      {"touched.md", "t\n"},
                                                      {"gone.md", "g\n"},
                                                      {"run.sh", "echo\n"},
                                                      {"staged.md", "s\n"},
                                                      {"large.txt", large},
                                                      {"large-edited.txt", large},
                                                      {"dir/deep.md", "d\n"},
                                                      {"crlf.txt", "one\ntwo\n"},
                                                      {".gitattributes", "crlf.txt text eol=crlf\n"},
                                                      {".gitignore", "*.log\n"}};
    for (const auto &[name, content] : files)
        s.write("app/" + name, content);
    QFile::link("edited.md", s.path("app/link"));
    commitAll(s);
    s.write("app/edited.md", "edited\n");
    s.write("app/same-size.md", "bbbb\n");
    setModificationTime(s.path("app/same-size.md"), 1500000000);
    for (const char *name : {"touched.md", "large.txt", "crlf.txt"})
        setModificationTime(s.path(QString("app/") + name), 1500000000);
    QFile::remove(s.path("app/gone.md"));
    QFile::setPermissions(s.path("app/run.sh"), QFile::permissions(s.path("app/run.sh")) | QFile::ExeOwner);
    s.write("app/staged.md", "staged\n");
    s.git("app", {"add", "staged.md"});
    s.write("app/staged.md", "staged and edited\n");
    s.write("app/large-edited.txt", large + "one more\n");
    QFile::remove(s.path("app/link"));
    QFile::link("touched.md", s.path("app/link"));
    s.write("app/new.md", "n\n");
    s.write("app/loose/inner.md", "i\n");
    s.write("app/debug.log", "ignored\n");

    // git's report, HEAD's side left out: each change in the working tree as
    // "<letter> <index mode> <working mode> <index id, 40 digits> <path>".
    const auto reduced = [](const QByteArray &line) -> QByteArray {
        if (line.startsWith("? "))
            return line;
        const QByteArrayList fields = line.split(' ');
        if (fields.size() < 9 || fields[1].at(1) == '.')
            return {};
        return fields[1].right(1) + ' ' + fields[4] + ' ' + fields[5] + ' ' + fields[7].left(40) + ' ' +
               fields.mid(8).join(' ');
    };
    QByteArrayList expected;
    for (const QByteArray &line : porcelain(
             s.gitBytes("app", {"--no-optional-locks", "status", "--porcelain=v2", "-z", "--untracked-files=all"}))) {
        if (const QByteArray kept = reduced(line); !kept.isEmpty())
            expected << kept;
    }
    ASSERT_EQ(expected.size(), 9) << expected.join('\n').toStdString();

    const QString root = s.path("app");
    const QByteArrayList before = gitFolderStamp(s.path("app/.git"));
    GitStatHashCache cache(8, 3);
    for (const char *read : {"fresh", "helped by remembered hashes"}) {
        SCOPED_TRACE(read);
        QByteArrayList ours;
        for (const QByteArray &line : porcelain(readWithPass(root, &cache))) {
            EXPECT_TRUE(line.startsWith("? ") || line.startsWith("1 ."))
                << line.toStdString(); // no staged change is told
            if (const QByteArray kept = reduced(line); !kept.isEmpty())
                ours << kept;
        }
        EXPECT_EQ(ours.join('\n').toStdString(), expected.join('\n').toStdString());
    }
    EXPECT_EQ(gitFolderStamp(s.path("app/.git")), before);

    GitRepository repository(std::make_shared<DefaultFileReader>());
    const auto tracked = repository.trackedFiles(root);
    ASSERT_TRUE(tracked.has_value());
    QStringList fromGit;
    for (const QString &path : s.git("app", {"ls-files"}).split('\n'))
        fromGit << root + '/' + path;
    QStringList listed = *tracked;
    listed.sort();
    fromGit.sort();
    EXPECT_EQ(listed, fromGit);
    EXPECT_TRUE(GitRepository::statusReadable(root));
    EXPECT_FALSE(GitLibrary::objectsReadable(root));
}
