#include "tests/tandro/Git/GitTestRepository.h"

#include "tandro/Git/GitStatusPass.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;
using tandro::test::GitScratch;
using tandro::test::setModificationTime;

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
// line each, a rename's score left out (git and libgit2 measure similarity
// differently; that a rename was found is what matters).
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
                         octal(e.worktreeMode) + ' ' + hex(e.headId) + ' ' + hex(e.indexId) + ' ' + e.path + " <- " +
                         e.originalPath;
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
        if (line.startsWith("2 ")) {
            // 2 XY sub mH mI mW hH hI Xscore path, then the original path.
            qsizetype score = -1;
            for (int space = 0; space < 8; ++space)
                score = line.indexOf(' ', score + 1);
            const qsizetype path = line.indexOf(' ', score + 1);
            line = line.left(score) + ' ' + line.mid(path + 1) + " <- " + fields.value(++i);
        }
        lines << line;
    }
    return lines;
}

struct Scenario {
    const char *name;
    std::function<void(GitScratch &)> make;
};

void writeRaw(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

void commitAll(GitScratch &s, const QString &folder = "app")
{
    s.git(folder, {"add", "-A"});
    s.git(folder, {"commit", "-q", "-m", "more"});
}

const QList<Scenario> &scenarios()
{
    static const QList<Scenario> all{
        {"staged, unstaged and deleted",
         [](GitScratch &s) {
             s.makeRepository("app", {{"a.md", "a\n"},
                                      {"b.md", "b\n"},
                                      {"c.md", "c\n"},
                                      {"d.md", "d\n"},
                                      {"e.md", "e\n"},
                                      {"dir/f.md", "f\n"}});
             s.write("app/a.md", "a changed\n");
             s.write("app/b.md", "b staged\n");
             s.git("app", {"add", "b.md"});
             s.write("app/b.md", "b staged and changed again\n");
             QFile::remove(s.path("app/c.md"));
             s.git("app", {"rm", "-q", "d.md"});
             s.git("app", {"rm", "-q", "--cached", "e.md"});
             s.write("app/new.md", "new\n");
             s.git("app", {"add", "new.md"});
             s.write("app/dir/f.md", "f\n"); // same content, newer time
             s.write("app/intent.md", "intent\n");
             s.git("app", {"add", "-N", "intent.md"});
         }},
        {"index trees written ahead of HEAD",
         [](GitScratch &s) {
             s.makeRepository("app", {{"dir/a.md", "a\n"},
                                      {"dir/b.md", "b\n"},
                                      {"other/c.md", "c\n"},
                                      {"swap", "file\n"},
                                      {"back/x.md", "x\n"},
                                      {"same/s.md", "s\n"}});
             s.write("app/dir/a.md", "a staged\n");
             s.git("app", {"add", "dir/a.md"});
             s.git("app", {"rm", "-q", "-r", "other", "back"});
             s.write("app/new/d.md", "d\n");
             s.git("app", {"add", "new"});
             s.git("app", {"rm", "-q", "swap"});
             s.write("app/swap/inner.md", "now a folder\n");
             s.write("app/back", "now a file\n");
             s.git("app", {"add", "swap", "back"});
             // The index now remembers trees that HEAD does not have.
             s.git("app", {"write-tree"});
             s.write("app/same/s.md", "changed, not staged\n");
         }},
        {"untracked folders",
         [](GitScratch &s) {
             s.makeRepository("app", {{"src/main.c", "int main;\n"}, {".gitignore", "*.o\n"}});
             s.write("app/src/extra.c", "x\n");
             s.write("app/loose/a.md", "a\n");
             s.write("app/loose/deeper/b.md", "b\n");
             s.write("app/loose/deeper/c.o", "ignored\n");
             s.write("app/only-ignored/x.o", "ignored\n");
             QDir().mkpath(s.path("app/empty/inner"));
             s.write("app/src/generated/g.c", "g\n");
         }},
        {"ignore rules",
         [](GitScratch &s) {
             s.makeRepository("app", {{".gitignore", "*.log\n!keep.log\nbuild/\n/rooted.txt\n"},
                                      {"sub/.gitignore", "*.tmp\n!wanted.tmp\n"},
                                      {"sub/tracked.log", "tracked though ignored\n"},
                                      {"sub/file.md", "f\n"}});
             s.write("app/debug.log", "x");
             s.write("app/keep.log", "x");
             s.write("app/sub/keep.log", "x");
             s.write("app/sub/other.tmp", "x");
             s.write("app/sub/wanted.tmp", "x");
             s.write("app/sub/tracked.log", "changed\n");
             s.write("app/build/out.bin", "x");
             s.write("app/build/keep.log", "x"); // no way back into an ignored folder
             s.write("app/rooted.txt", "x");
             s.write("app/sub/rooted.txt", "x");
             s.write("app/.git/info/exclude", "*.excluded\n");
             s.write("app/a.excluded", "x");
             s.write("app/global-ignores", "*.global\n");
             s.git("app", {"config", "core.excludesFile", s.path("app/global-ignores")});
             s.write("app/b.global", "x");
             s.write("app/sub/deep/c.global", "x");
             s.write("app/sub/deep/d.md", "x");
         }},
        {"submodules",
         [](GitScratch &s) {
             for (const char *name : {"clean", "moved", "dirty", "scratch", "staged"})
                 s.makeRepository(QString("lib-") + name, {{"l.md", "l\n"}});
             s.makeRepository("app", {{"a.md", "a\n"}});
             for (const char *name : {"clean", "moved", "dirty", "scratch", "staged"})
                 s.git("app", {"submodule", "add", "-q", s.path(QString("lib-") + name), QString("mods/") + name});
             s.git("app", {"commit", "-q", "-m", "submodules"});
             s.write("app/mods/moved/l.md", "new commit\n");
             s.git("app/mods/moved", {"commit", "-q", "-am", "moved"});
             s.write("app/mods/dirty/l.md", "dirty\n");
             s.write("app/mods/scratch/untracked.md", "u\n");
             s.write("app/mods/staged/l.md", "staged commit\n");
             s.git("app/mods/staged", {"commit", "-q", "-am", "staged"});
             s.git("app", {"add", "mods/staged"});
         }},
        {"nested repositories",
         [](GitScratch &s) {
             s.makeRepository("app", {{"tracked/a.md", "a\n"}});
             s.makeRepository("app/nested", {{"n.md", "n\n"}});
             s.makeRepository("app/tracked/inner", {{"i.md", "i\n"}});
             s.write("app/outer/x.md", "x\n");
             s.makeRepository("app/outer/deep", {{"d.md", "d\n"}});
             QDir().mkpath(s.path("app/fake/.git")); // no repository: looked into
             s.write("app/fake/f.md", "f\n");
         }},
        {"renames",
         [](GitScratch &s) {
             const QByteArray body = QByteArray("a line that makes the file long enough to compare\n").repeated(8);
             s.makeRepository("app", {{"old.md", body},
                                      {"edited.md", body + "edited\n"},
                                      {"unstaged.md", body + "unstaged\n"},
                                      {"Readme.md", body + "readme\n"},
                                      {"Other.md", body + "other\n"}});
             s.git("app", {"mv", "old.md", "new.md"});
             QDir().mkpath(s.path("app/moved"));
             s.git("app", {"mv", "edited.md", "moved/edited.md"});
             s.write("app/moved/edited.md", body + "edited\nand one more line\n");
             s.git("app", {"add", "moved/edited.md"});
             QFile::rename(s.path("app/unstaged.md"), s.path("app/unstaged-new.md"));
             s.git("app", {"mv", "Readme.md", "README.md"});
             QFile::rename(s.path("app/Other.md"), s.path("app/other.md"));
         }},
        {"conflicts",
         [](GitScratch &s) {
             s.makeRepository("app", {{"both.md", "base\n"}, {"gone.md", "base\n"}, {"kept.md", "base\n"}});
             s.git("app", {"checkout", "-q", "-b", "other"});
             s.write("app/both.md", "other\n");
             s.write("app/added.md", "other side\n");
             QFile::remove(s.path("app/gone.md"));
             s.write("app/kept.md", "changed on other\n");
             commitAll(s);
             s.git("app", {"checkout", "-q", "main"});
             s.write("app/both.md", "main\n");
             s.write("app/added.md", "main side\n");
             s.write("app/gone.md", "changed on main\n");
             QFile::remove(s.path("app/kept.md"));
             commitAll(s);
             s.git("app", {"merge", "-q", "other"}, /*mayFail=*/true);
         }},
        {"line ends and attribute filters",
         [](GitScratch &s) {
             s.makeRepository("app", {{".gitattributes", "*.txt text eol=crlf\n*.c ident\n"},
                                      {"dos.txt", "one\r\ntwo\r\n"},
                                      {"changed.txt", "one\r\ntwo\r\n"},
                                      {"id.c", "/* $Id$ */\n"},
                                      {"plain.md", "plain\n"}});
             // Checked out again so that the files hold what the filters
             // make of them.
             for (const char *name : {"dos.txt", "changed.txt", "id.c"})
                 QFile::remove(s.path(QString("app/") + name));
             s.git("app", {"checkout", "--", "."});
             for (const char *name : {"dos.txt", "id.c", "plain.md"})
                 setModificationTime(s.path(QString("app/") + name), 1500000000);
             s.write("app/changed.txt", "one\r\nTWO\r\n");
             s.makeRepository("app/auto", {});
             s.git("app/auto", {"config", "core.autocrlf", "true"});
             s.write("app/auto/crlf.md", "one\r\ntwo\r\n");
             s.write("app/auto/edited.md", "one\r\ntwo\r\n");
             commitAll(s, "app/auto");
             setModificationTime(s.path("app/auto/crlf.md"), 1500000000);
             s.write("app/auto/edited.md", "one\r\nTWO\r\n");
         }},
        {"racily clean",
         [](GitScratch &s) {
             s.makeRepository("app", {{"same.md", "aaaa\n"}, {"other.md", "o\n"}});
             // Rewritten with the same size in the same second as the index.
             s.write("app/same.md", "bbbb\n");
             s.git("app", {"update-index", "-q", "--refresh"}, true);
             s.write("app/same.md", "cccc\n");
             s.write("app/other.md", "o\n");
         }},
        {"symlinks",
         [](GitScratch &s) {
             s.makeRepository("app", {{"target.md", "t\n"}, {"file.md", "f\n"}, {"folder/x.md", "x\n"}});
             QFile::link("target.md", s.path("app/link"));
             QFile::link("target.md", s.path("app/becomes-file"));
             commitAll(s);
             QFile::remove(s.path("app/link"));
             QFile::link("file.md", s.path("app/link"));
             QFile::remove(s.path("app/becomes-file"));
             s.write("app/becomes-file", "now a file\n");
             QFile::remove(s.path("app/file.md"));
             QFile::link("target.md", s.path("app/file.md"));
             QDir().mkpath(s.path("elsewhere"));
             s.write("elsewhere/x.md", "x\n");
             s.write("elsewhere/y.md", "y\n");
             QDir(s.path("app/folder")).removeRecursively();
             QFile::link(s.path("elsewhere"), s.path("app/folder"));
             QFile::link(s.path("elsewhere"), s.path("app/untracked-link"));
         }},
        {"executable bits",
         [](GitScratch &s) {
             s.makeRepository("app", {{"run.sh", "echo\n"}, {"staged.sh", "echo\n"}, {"plain.md", "p\n"}});
             QFile::setPermissions(s.path("app/run.sh"), QFile::permissions(s.path("app/run.sh")) | QFile::ExeOwner);
             s.git("app", {"update-index", "--chmod=+x", "staged.sh"});
             s.makeRepository("app/nomode", {{"x.sh", "echo\n"}, {"y.sh", "echo\n"}});
             s.git("app/nomode", {"config", "core.filemode", "false"});
             QFile::setPermissions(s.path("app/nomode/x.sh"),
                                   QFile::permissions(s.path("app/nomode/x.sh")) | QFile::ExeOwner);
             s.write("app/nomode/y.sh", "echo changed\n");
             QFile::setPermissions(s.path("app/nomode/y.sh"),
                                   QFile::permissions(s.path("app/nomode/y.sh")) | QFile::ExeOwner);
         }},
        {"names that are not UTF-8",
         [](GitScratch &s) {
             s.makeRepository("app", {{"plain.md", "p\n"}});
             const QByteArray root = QFile::encodeName(s.path("app"));
             writeRaw(root + "/caf\xe9.md", "tracked\n");
             s.git("app", {"add", "-A"});
             s.git("app", {"commit", "-q", "-m", "odd"});
             writeRaw(root + "/caf\xe9.md", "changed\n");
             ::mkdir((root + "/dir\xff").constData(), 0755);
             writeRaw(root + "/dir\xff/n\xfe.md", "untracked\n");
             writeRaw(root + "/with space\tand tab.md", "untracked\n");
         }},
        {"folders and files trading places",
         [](GitScratch &s) {
             s.makeRepository("app", {{"was-file", "f\n"}, {"was-folder/a.md", "a\n"}});
             QFile::remove(s.path("app/was-file"));
             s.write("app/was-file/inner.md", "i\n");
             QDir(s.path("app/was-folder")).removeRecursively();
             s.write("app/was-folder", "now a file\n");
         }},
        {"unborn HEAD",
         [](GitScratch &s) {
             s.makeRepository("app");
             s.write("app/a.md", "a\n");
             s.write("app/b.md", "b\n");
             s.git("app", {"add", "a.md"});
         }},
        {"core.ignorecase with case-only renames",
         [](GitScratch &s) {
             s.makeRepository("app", {{"README.md", "r\n"},
                                      {"keep.md", "k\n"},
                                      {"docs/a.md", "a\n"},
                                      {"docs/deep/b.md", "b\n"},
                                      {"lib/c.md", "c\n"},
                                      {".gitignore", "*.LOG\n"}});
             s.git("app", {"config", "core.ignorecase", "true"});
             // A name that differs from a tracked one only in case counts as
             // that one; the tracked path itself is gone.
             QFile::rename(s.path("app/README.md"), s.path("app/readme.md"));
             s.write("app/KEEP.md", "k2\n");
             QFile::rename(s.path("app/docs"), s.path("app/Docs"));
             s.write("app/Docs/new.md", "n\n");
             s.write("app/Docs/DEEP/more/c.md", "c\n");
             s.write("app/lib/C.md", "c2\n");
             s.write("app/lib/x.log", "ignored whatever its case\n");
             s.write("app/Other/d.md", "untracked folder\n");
         }},
        {"hidden from the working tree",
         [](GitScratch &s) {
             s.makeRepository("app", {{"assumed.md", "a\n"}, {"skipped.md", "s\n"}, {"seen.md", "x\n"}});
             s.git("app", {"update-index", "--assume-unchanged", "assumed.md"});
             s.git("app", {"update-index", "--skip-worktree", "skipped.md"});
             s.write("app/assumed.md", "changed\n");
             s.write("app/skipped.md", "changed\n");
             s.write("app/seen.md", "changed\n");
         }},
    };
    return all;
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
// repositories some of them hold).
TEST(GitStatusPass, AgreesWithGit)
{
    for (const Scenario &scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        GitScratch scratch;
        scenario.make(scratch);
        QStringList roots{"app"};
        for (const char *inner : {"app/auto", "app/nomode"}) {
            if (QDir(scratch.path(inner)).exists())
                roots << inner;
        }
        for (const QString &folder : roots) {
            SCOPED_TRACE(folder.toStdString());
            GitStatHashCache cache(8, 3);
            const QString root = scratch.path(folder);
            // Ours first: git may not write its index, but we read before it
            // could anyway.
            const QByteArrayList fresh = porcelain(readWithPass(root, &cache));
            const QByteArrayList remembered = porcelain(readWithPass(root, &cache));
            const QByteArrayList expected = porcelain(scratch.gitBytes(
                folder, {"--no-optional-locks", "status", "--porcelain=v2", "-z", "--untracked-files=all"}));
            EXPECT_EQ(fresh.join('\n').toStdString(), expected.join('\n').toStdString());
            EXPECT_EQ(remembered.join('\n').toStdString(), expected.join('\n').toStdString());
        }
        // Names that are not UTF-8 are beyond the scratch folder's own
        // clean-up.
        QProcess::execute("rm", {"-rf", "--", scratch.path("app")});
    }
}

// Nothing in the repository changes by reading it.
TEST(GitStatusPass, ReadsWithoutWriting)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}, {"b.md", "b\n"}});
    for (const char *name : {"a.md", "b.md"})
        setModificationTime(scratch.path(QString("app/") + name), 1500000000);
    const auto stamp = [&] {
        QByteArrayList list;
        QDirIterator it(scratch.path("app/.git"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QFileInfo info(file);
            list << QFile::encodeName(file) + ' ' + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
                        QByteArray::number(info.size());
        }
        std::sort(list.begin(), list.end());
        return list;
    };
    const QByteArrayList before = stamp();
    GitStatHashCache cache;
    EXPECT_TRUE(readWithPass(scratch.path("app"), &cache).empty());
    EXPECT_EQ(cache.cachedFileCount(scratch.path("app")), 2);
    EXPECT_TRUE(readWithPass(scratch.path("app"), &cache).empty());
    EXPECT_EQ(stamp(), before);
}
