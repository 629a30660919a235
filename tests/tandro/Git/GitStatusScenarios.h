/*
 * Builds small git repositories on disk, each in a state that is easy to misread, so that tests
 * can compare this program's reading of them with git's own. A test walks statusScenarios() and
 * calls a scenario's make on a scratch area; the function then runs git commands and file calls
 * there, and the repository to examine is at "app". Steps inside a scenario depend on their order,
 * since what is staged, committed or only on disk is decided by when each file was written. The
 * other helpers serve checks made around the reading: a stamp of the git folder taken before and
 * after shows whether anything was written, and the worktree helpers turn git's listing into the
 * program's own type and compare the two.
 */
#pragma once

#include "tests/tandro/Git/GitTestRepository.h"

#include "tandro/Git/GitRepository.h"

#include <QDirIterator>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tandro::test {

// Repositories in every state the status pass and the reader must read as
// git does, made with the git command (and a few raw file-system calls).
struct Scenario {
    // Only the pointer is kept, so the text must outlive the scenario; the list below uses string
    // literals.
    const char *name;
    // Runs only when a test calls it. Each scenario claims the folder "app" in the scratch, and
    // some claim siblings such as "wt" or "elsewhere", so a scratch holds one scenario at a time.
    std::function<void(GitScratch &)> make;
};

// Takes the path as bytes, so names that no QString can carry reach the file system unchanged. An
// existing file is emptied first, but missing parent folders are not made: callers create them
// beforehand. The ASSERT macros return from this function only, so a caller goes on after a
// failure.
inline void writeRaw(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// Stages with -A, so deletions and new files go into the commit along with the edits; the conflict
// scenario needs that for its removed files. Something must have changed, as git refuses an empty
// commit.
inline void commitAll(GitScratch &s, const QString &folder = "app")
{
    s.git(folder, {"add", "-A"});
    s.git(folder, {"commit", "-q", "-m", "more"});
}

// A listening socket's file at `path`, left behind when the socket closes.
inline void makeSocket(const QString &path)
{
    // The socket file comes into being with bind, and closing the descriptor does not remove it,
    // so no process needs to keep the socket open for the file to stay.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Strictly less, so that at least one zero byte of the cleared address remains after the name
    // as its end. Socket paths have a short fixed limit, so a scratch folder that is nested too
    // deeply fails here.
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // Fails when something already exists at the path, as bind makes the file itself.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

// Every file of a repository's git folder with its time and size: reading
// must leave it as it was.
inline QByteArrayList gitFolderStamp(const QString &gitFolder)
{
    QByteArrayList list;
    // Hidden and System take in dot files and special files as well. Folders themselves are not in
    // the stamp, so an empty folder that appears or goes leaves it unchanged.
    QDirIterator it(gitFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info(file);
        // The time is in milliseconds, so a file rewritten with equal size still changes its line.
        // A file made or removed between two stamps changes the number of lines.
        list << QFile::encodeName(file) + ' ' + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
                    QByteArray::number(info.size());
    }
    // The iterator promises no order; sorting makes two stamps of an untouched folder equal.
    std::sort(list.begin(), list.end());
    return list;
}

// The worktrees of the repository at `folder` as git lists them (the main
// one first, then the linked ones by path), each with the branch git names
// for it; a detached HEAD, and an unborn branch that no link can name yet,
// have none.
inline std::vector<GitWorktree> worktreesFromGit(const GitScratch &s, const QString &folder)
{
    // The porcelain form gives one block of lines for each worktree, with an empty line between
    // blocks and the main worktree's block first.
    std::vector<GitWorktree> worktrees;
    for (const QString &block : s.git(folder, {"worktree", "list", "--porcelain"}).split("\n\n")) {
        // Only the first block meets an empty vector, so only that one is marked as main.
        GitWorktree worktree{QString(), worktrees.empty(), std::nullopt};
        bool unborn = false;
        for (const QString &line : block.split('\n')) {
            if (line.startsWith("worktree "))
                worktree.root = line.mid(9);
            else if (line.startsWith("HEAD "))
                unborn = line.mid(5).count('0') == line.size() - 5;
            else if (line.startsWith("branch refs/heads/"))
                worktree.branch = line.mid(18);
        }
        // Done after the whole block is read, because the branch line follows the HEAD line and
        // would otherwise set the name again.
        if (unborn)
            worktree.branch.reset();
        worktrees.push_back(worktree);
    }
    // The main worktree keeps its place at the front. split returns at least one part, so the
    // vector is not empty and begin() + 1 is a valid start even with no linked worktrees.
    std::sort(worktrees.begin() + 1, worktrees.end(),
              [](const GitWorktree &a, const GitWorktree &b) { return a.root < b.root; });
    return worktrees;
}

// Our worktrees and their branches are git's.
inline void expectWorktreesAsGitListsThem(const GitScratch &s, const QString &folder)
{
    // The result is compared in the order it comes, so the program has to return the main worktree
    // first and the others by path, as worktreesFromGit does.
    const std::vector<GitWorktree> ours =
        GitRepository(std::make_shared<DefaultFileReader>()).worktrees(s.path(folder));
    // Turning both lists into text lets a failing comparison print readable lines, one for each
    // worktree. "-" marks a missing branch and cannot be mistaken for a name, as git allows no
    // branch name that begins with a dash.
    const auto describe = [](const std::vector<GitWorktree> &list) {
        QStringList lines;
        for (const GitWorktree &w : list)
            lines << w.root + (w.isMain ? " (main) " : " ") + w.branch.value_or("-");
        return lines.join('\n').toStdString();
    };
    EXPECT_EQ(describe(ours), describe(worktreesFromGit(s, folder)));
}

// Submodules whose changes count for less (submodule.<name>.ignore), and
// one whose own submodule holds only untracked files.
inline void makeSubmodulesWithSettings(GitScratch &s)
{
    // Sources for the submodules. Each starts with the same single file, so that the later edits
    // are what sets them apart.
    for (const char *name : {"inner", "lib1", "lib2", "lib3", "lib4", "lib5"})
        s.makeRepository(name, {{"l.md", "l\n"}});
    // Nested before "app" adds lib4, so the commit that "app" records for lib4 already contains
    // the inner submodule.
    s.git("lib4", {"submodule", "add", "-q", s.path("inner"), "in"});
    s.git("lib4", {"commit", "-q", "-m", "nested"});
    s.makeRepository("app", {{"a.md", "a\n"}});
    for (const char *name : {"lib1", "lib2", "lib3", "lib4", "lib5"})
        s.git("app", {"submodule", "add", "-q", s.path(name), name});
    // These three settings go into the tracked .gitmodules file and are committed with -a below.
    // The one for lib2 goes into the repository's own configuration instead, so both places have
    // to be read.
    s.git("app", {"config", "-f", ".gitmodules", "submodule.lib1.ignore", "dirty"});
    s.git("app", {"config", "-f", ".gitmodules", "submodule.lib3.ignore", "all"});
    s.git("app", {"config", "-f", ".gitmodules", "submodule.lib5.ignore", "all"});
    s.git("app", {"commit", "-q", "-am", "submodules"});
    // Adding lib4 does not check out the submodule inside it. Without --recursive, app/lib4/in
    // would be an empty folder, and the file written there later would belong to lib4 itself.
    s.git("app", {"submodule", "update", "-q", "--init", "--recursive"});
    // Hides only untracked files: lib2 gets both an edit and an untracked file below, and the edit
    // must still count.
    s.git("app", {"config", "submodule.lib2.ignore", "untracked"});
    for (const char *name : {"lib1", "lib2", "lib3"}) {
        s.write(QString("app/") + name + "/l.md", "dirty\n");
        s.write(QString("app/") + name + "/untracked.md", "u\n");
    }
    // lib3 now differs in two ways, a new commit and an untracked file that -a does not pick up,
    // both under "all". lib1 and lib2 stay at their recorded commits with edits only.
    s.git("app/lib3", {"commit", "-q", "-am", "moved"});
    // lib4 has no setting of its own and no change of its own: the only difference lies one level
    // further down.
    s.write("app/lib4/in/untracked.md", "u\n");
    // Ignored as a whole, yet staged: the index side still shows.
    s.write("app/lib5/l.md", "staged commit\n");
    s.git("app/lib5", {"commit", "-q", "-am", "staged"});
    // The index of "app" now records lib5's new commit while HEAD still records the old one, so
    // the difference lies between those two and not in the working tree.
    s.git("app", {"add", "lib5"});
}

// The list is built on the first call and lives until the program ends, so references to its
// entries stay valid. Building it touches no files; the lambdas do their work when called. A new
// scenario is one more entry, and its lambda must return nothing, as the ASSERT macros require.
inline const QList<Scenario> &statusScenarios()
{
    static const QList<Scenario> all{
        {"submodules with ignore settings", [](GitScratch &s) { makeSubmodulesWithSettings(s); }},
        {"submodules under diff.ignoreSubmodules",
         [](GitScratch &s) {
             makeSubmodulesWithSettings(s);
             // A default for submodules without a setting. Here that is lib4, whose nested
             // untracked file stops counting, while the other four keep the value given for them
             // by name.
             s.git("app", {"config", "diff.ignoreSubmodules", "dirty"});
         }},
        {"sparse checkout with a full index",
         [](GitScratch &s) {
             s.makeRepository("app", {{"in/a.md", "a\n"},
                                      {"out/b.md", "b\n"},
                                      {"out/c.md", "c\n"},
                                      {"out/.gitignore", "*.tmp\n"},
                                      {"deep/x/d.md", "d\n"},
                                      {"top.md", "t\n"}});
             // Removes everything outside in/ from disk, top.md and out/.gitignore included, and
             // marks those entries as skipped. The index still lists each file by itself, unlike
             // the sparse index of the next scenario.
             s.git("app", {"sparse-checkout", "set", "--no-cone", "/in/"});
             // Files outside the patterns that are there after all are
             // compared again (and their folder's ignore rules apply).
             s.write("app/out/b.md", "changed\n");
             // Same content as committed. With the old time set on the next line, the file's stat
             // data cannot match the index, so only reading it shows that nothing changed.
             s.write("app/out/c.md", "c\n");
             setModificationTime(s.path("app/out/c.md"), 1500000000);
             s.write("app/out/new.md", "n\n");
             s.write("app/out/x.tmp", "ignored by a rule only the index holds\n");
             s.write("app/in/a.md", "changed too\n");
         }},
        {"sparse index",
         [](GitScratch &s) {
             s.makeRepository("app", {{"in/a.md", "a\n"},
                                      {"out/b.md", "b\n"},
                                      {"out/sub/c.md", "c\n"},
                                      {"deep/x/d.md", "d\n"},
                                      {"top.md", "t\n"}});
             // Cone mode keeps in/ and the files at the top. With --sparse-index, the folders out
             // and deep become one index entry each that names a tree, so a reader meets entries
             // that are not files.
             s.git("app", {"sparse-checkout", "set", "--cone", "--sparse-index", "in"});
             s.write("app/in/a.md", "changed\n");
             // Staged after the index became sparse, so a HEAD comparison has to handle a changed
             // file and whole-folder entries in the same index.
             s.write("app/top.md", "staged\n");
             s.git("app", {"add", "top.md"});
             s.write("app/in/new.md", "n\n");
         }},
        {"split index",
         [](GitScratch &s) {
             QList<std::pair<QString, QByteArray>> files;
             // Enough files to keep the index split: git writes a new shared part once more than a
             // fifth of the entries (by default) are outside it, and the three staged changes
             // below touch a tenth of 30.
             for (int i = 0; i < 30; ++i)
                 files.append({QString("f%1.md").arg(i), QByteArray::number(i) + "\n"});
             s.makeRepository("app", files);
             s.git("app", {"config", "core.splitIndex", "true"});
             // Moves the entries into a shared file; the index itself then holds only what differs
             // from it.
             s.git("app", {"update-index", "--split-index"});
             // Three kinds of difference follow: f3.md replaces a shared entry, f5.md deletes one,
             // and new.md adds one. Reading the shared file alone would get each of them wrong.
             s.write("app/f3.md", "staged\n");
             s.git("app", {"add", "f3.md"});
             s.git("app", {"rm", "-q", "f5.md"});
             s.write("app/new.md", "n\n");
             s.git("app", {"add", "new.md"});
             // Changed on disk only, so it is compared with an entry that comes from the shared
             // part.
             s.write("app/f7.md", "changed\n");
             s.write("app/untracked.md", "u\n");
         }},
        {"renames as git pairs them",
         [](GitScratch &s) {
             // Twelve blocks of three lines, 352 bytes in all; also used below as a body that is
             // long enough for similarity scores to mean something.
             QByteArray code;
             for (int i = 0; i < 12; ++i)
                 code += "if (value" + QByteArray::number(i) + ") {\n    call(" + QByteArray::number(i) + ");\n}\n";
             QByteArray packed;
             // The first byte is 0 (0 * 7919 % 251), and a zero byte near the start is what makes
             // git treat content as binary.
             for (int i = 0; i < 300; ++i)
                 packed += char((i * 7919) % 251);
             s.makeRepository("app", {{"code.c", code},
                                      {"tiny.txt", "tiny\n"},
                                      {"packed.gz", packed},
                                      {"d/x1", "same\n"},
                                      {"d/x2", "same\n"},
                                      {"d/x3", "same\n"},
                                      {"kept.md", "kept\n"}});
             // Re-indented: most lines differ.
             s.git("app", {"rm", "-q", "code.c"});
             QByteArray indented = code;
             // Only the call lines contain four spaces. The 194 bytes of the other lines stay, so
             // about 55% of the 352 are kept, a little above the 50% git asks for by default. A
             // slightly different way of counting would lose the pair.
             indented.replace("    ", "\t\t");
             s.write("app/src/code.c", indented);
             // Small and binary files moved with a line added.
             s.git("app", {"mv", "tiny.txt", "tiny2.txt"});
             // Exactly on the threshold: 5 of the new file's 10 bytes come from the old one, so
             // the comparison with 50% has to let equality pass.
             s.write("app/tiny2.txt", "tiny\nmore\n");
             s.git("app", {"mv", "packed.gz", "packed2.gz"});
             s.write("app/packed2.gz", packed + "\nmore\n");
             // Identical files: a source with the same name comes first.
             s.git("app", {"rm", "-q", "d/x1", "d/x2", "d/x3"});
             // Three identical sources and two targets. n/x3 has a source of its own name in d/x3,
             // n/a has none, and one deletion is left without a partner.
             s.write("app/n/x3", "same\n");
             s.write("app/n/a", "same\n");
             // Runs before the nested repositories below exist, as it would otherwise stage them
             // as entries of "app".
             s.git("app", {"add", "-A"});
             // Moved and then meant to be added: a rename in the working tree.
             QFile::rename(s.path("app/kept.md"), s.path("app/moved.md"));
             // Entered in the index without content, the new name takes part in the comparison of
             // index and working tree, where it can pair with the missing kept.md. A plain
             // untracked file would not be paired.
             s.git("app", {"add", "-N", "moved.md"});
             // Meant to be added, then deleted; and still there.
             s.write("app/intent-gone.md", "x\n");
             s.git("app", {"add", "-N", "intent-gone.md"});
             QFile::remove(s.path("app/intent-gone.md"));
             s.write("app/intent.md", "new\n");
             s.git("app", {"add", "-N", "intent.md"});

             // Rename detection off.
             s.makeRepository("app/norenames", {{"a.md", "a line long enough\n"}});
             // The move must then show as a deletion and an addition, although the content is
             // identical.
             s.git("app/norenames", {"config", "status.renames", "false"});
             s.git("app/norenames", {"mv", "a.md", "b.md"});
             // More candidates than the limit allows: identical files only.
             QList<std::pair<QString, QByteArray>> many;
             for (int i = 0; i < 3; ++i)
                 many.append({QString("old%1.md").arg(i), code + QByteArray::number(i)});
             many.append(std::pair<QString, QByteArray>("exact.md", "exactly this\n"));
             s.makeRepository("app/limited", many);
             // Three sources against three changed targets make 9 comparisons, more than the 2 * 2
             // a limit of 2 permits, so those pairs are not scored. exact.md still finds its
             // partner, as identical content is matched by id beforehand.
             s.git("app/limited", {"config", "diff.renameLimit", "2"});
             for (int i = 0; i < 3; ++i) {
                 s.git("app/limited", {"mv", QString("old%1.md").arg(i), QString("new%1.md").arg(i)});
                 s.write(QString("app/limited/new%1.md").arg(i), code + QByteArray::number(i) + "\nchanged\n");
             }
             s.git("app/limited", {"mv", "exact.md", "exact-moved.md"});
             s.git("app/limited", {"add", "-A"});
             // Copies: a changed file is a source too.
             s.makeRepository("app/copies", {{"m.md", code}, {"gone.md", "gone\n"}});
             // With copies on, m.md can be a source although it still exists, because it is itself
             // changed. gone.md is a plain rename next to it.
             s.git("app/copies", {"config", "status.renames", "copies"});
             s.write("app/copies/m.md", code + "one more\n");
             s.write("app/copies/copy.md", code + "another\n");
             s.git("app/copies", {"mv", "gone.md", "gone2.md"});
             s.git("app/copies", {"add", "-A"});
             // Written after the last add, so it belongs to the comparison of index and working
             // tree. There m.md has no change, unlike in the comparison with HEAD that covers
             // copy.md.
             s.write("app/copies/wt-copy.md", code + "in the working tree\n");
             s.git("app/copies", {"add", "-N", "wt-copy.md"});
         }},
        {"clean filters and working-tree encodings",
         [](GitScratch &s) {
             s.makeRepository("app");
             // The large-file extension's clean step, as a script: the pointer
             // text for a file, a pointer left as it is.
             s.git("app", {"config", "filter.lfs.clean",
                           "f=$(mktemp) && cat >\"$f\" && if head -c 40 \"$f\" | grep -q '^version https://git-lfs'; "
                           "then cat \"$f\"; else printf 'version https://git-lfs.github.com/spec/v1\\noid "
                           "sha256:%s\\nsize %s\\n' \"$(sha256sum <\"$f\" | cut -d' ' -f1)\" \"$(wc -c <\"$f\" | "
                           "tr -d ' ')\"; fi; rm -f \"$f\""});
             s.git("app", {"config", "filter.upper.clean", "tr a-z A-Z"});
             s.write("app/.gitattributes", "*.bin filter=lfs\n*.up filter=upper\n*.u16 working-tree-encoding=UTF-16\n"
                                           "*.le working-tree-encoding=UTF-16LE eol=crlf\n");
             s.write("app/big.bin", "large content\n");
             // Starts with the same content as big.bin; the later edit changes letters only and
             // keeps all 14 bytes, so the size gives nothing away.
             s.write("app/edited.bin", "large content\n");
             // Too large to be a pointer itself: hashed as it is read.
             s.write("app/wide.bin", QByteArray(3000, 'w'));
             s.write("app/wide-edited.bin", QByteArray(3000, 'w'));
             s.write("app/pointer.bin", "version https://git-lfs.github.com/spec/v1\noid sha256:"
                                        "4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393\nsize 12\n");
             s.write("app/shout.up", "abc\n");
             // The length is passed because the text contains zero bytes. These are a byte order
             // mark and three characters in little-endian order, 8 bytes on disk; the repository
             // stores them as UTF-8.
             s.write("app/text.u16", QByteArray("\xff\xfeh\0\xe9\0\n\0", 8));
             // Seven units of two bytes, without a mark: "on", CR LF, "t", CR LF. Cleaning has to
             // decode them first and then turn CR LF into LF, since a search for the bytes 0D 0A
             // side by side would find none.
             s.write("app/crlf.le", QByteArray("o\0n\0\r\0\n\0t\0\r\0\n\0", 14));
             commitAll(s);
             // Stale stat data: each file is read again, as git reads it.
             for (const char *name : {"big.bin", "pointer.bin", "shout.up", "text.u16", "crlf.le", "wide.bin"})
                 setModificationTime(s.path(QString("app/") + name), 1500000000);
             s.write("app/edited.bin", "LARGE content\n");
             setModificationTime(s.path("app/edited.bin"), 1500000000);
             // One letter differs at the very end of 3000 bytes, so a hash that stops early would
             // miss it.
             s.write("app/wide-edited.bin", QByteArray(2999, 'w') + 'W');
             setModificationTime(s.path("app/wide-edited.bin"), 1500000000);
         }},
        {"linked worktree with the common attributes",
         [](GitScratch &s) {
             s.makeRepository("app", {{"a.txt", "one\ntwo\n"}, {"b.txt", "x\ny\n"}, {"c.md", "c\n"}});
             // Written to the main repository's git folder before the worktree exists, so the
             // checkout below already gives the files CR LF. Looking for the file in the
             // worktree's private git folder would not find it.
             s.write("app/.git/info/attributes", "*.txt text eol=crlf\n");
             s.git("app", {"worktree", "add", "-q", "../wt"});
             // 10 bytes on disk stand for a blob of 8 ("one\ntwo\n"). With the time gone stale,
             // the file is equal only after its line ends are cleaned.
             setModificationTime(s.path("wt/a.txt"), 1500000000);
             // Same size as the checked-out file, 6 bytes, but with a real change in the second
             // line.
             s.write("wt/b.txt", "x\r\nY\r\n");
             setModificationTime(s.path("wt/b.txt"), 1500000000);
         }},
        {"attributes not yet added",
         [](GitScratch &s) {
             s.makeRepository("app", {{"crlf.txt", "one\r\ntwo\r\n"}, {"plain.md", "p\n"}});
             // Rules count from the working tree even when their file is untracked. crlf.txt was
             // committed with CR LF; cleaned under this rule it gives another hash, so it is
             // modified although its bytes never changed. plain.md matches no rule and stays as it
             // was.
             s.write("app/.gitattributes", "*.txt text\n");
             setModificationTime(s.path("app/crlf.txt"), 1500000000);
             setModificationTime(s.path("app/plain.md"), 1500000000);
         }},
        {"files git never lists and types it tells",
         [](GitScratch &s) {
             s.makeRepository("app", {{"fifo.md", "f\n"},
                                      {"target.md", "t\n"},
                                      {"to-repository.md", "r\n"},
                                      {"to-empty-repository.md", "e\n"},
                                      {"to-folder.md", "d\n"}});
             // The target is relative and is stored as the link's text, so it holds wherever the
             // scratch folder lies.
             QFile::link("target.md", s.path("app/link"));
             commitAll(s);
             // Tracked files replaced by FIFOs: modified, or a changed type
             // for a link; an untracked FIFO and socket are not listed.
             QFile::remove(s.path("app/fifo.md"));
             QFile::remove(s.path("app/link"));
             for (const char *name : {"app/fifo.md", "app/link", "app/new-fifo", "app/only-fifos/pipe"}) {
                 // Needed for only-fifos, which does not exist yet; mkfifo makes no folders.
                 QDir().mkpath(QFileInfo(s.path(name)).path());
                 ASSERT_EQ(::mkfifo(QFile::encodeName(s.path(name)).constData(), 0644), 0);
             }
             makeSocket(s.path("app/socket"));
             // A tracked file replaced by a repository with a commit is a
             // type change; by one without a commit or a plain folder, it is
             // gone.
             QFile::remove(s.path("app/to-repository.md"));
             s.makeRepository("app/to-repository.md", {{"inner.md", "i\n"}});
             QFile::remove(s.path("app/to-empty-repository.md"));
             s.makeRepository("app/to-empty-repository.md");
             // A file inside, so the folder is not empty even though its repository has no commit.
             s.write("app/to-empty-repository.md/loose.md", "l\n");
             QFile::remove(s.path("app/to-folder.md"));
             s.write("app/to-folder.md/inside.md", "i\n");
         }},
        {"folders whose .git is no repository",
         [](GitScratch &s) {
             s.makeRepository("app", {{"a.md", "a\n"}});
             s.write("app/garbage/.git", "not a git file\n");
             s.write("app/garbage/g.md", "g\n");
             // Well formed, but it leads nowhere, so unlike the linked folder below it marks no
             // repository.
             s.write("app/dead-link/.git", "gitdir: /nowhere/at/all\n");
             s.write("app/dead-link/d.md", "d\n");
             // A HEAD alone, with neither objects nor refs: one step short of bare-minimum below.
             s.write("app/head-only/.git/HEAD", "ref: refs/heads/main\n");
             s.write("app/head-only/h.md", "h\n");
             // HEAD, objects and refs are all git asks for.
             s.write("app/bare-minimum/.git/HEAD", "ref: refs/heads/main\n");
             QDir().mkpath(s.path("app/bare-minimum/.git/objects"));
             QDir().mkpath(s.path("app/bare-minimum/.git/refs"));
             s.write("app/bare-minimum/b.md", "b\n");
             s.makeRepository("app/real", {{"r.md", "r\n"}});
             s.makeRepository("elsewhere", {{"e.md", "e\n"}});
             // A .git file that leads to a real repository makes its folder one too. The target is
             // a sibling of "app", so the path has to be followed out of the tree.
             s.write("app/linked/.git", "gitdir: " + QFile::encodeName(s.path("elsewhere/.git")) + "\n");
             s.write("app/linked/l.md", "l\n");
         }},
        {"ignore rules as git reads them",
         [](GitScratch &s) {
             s.makeRepository("app",
                              {{".gitignore", "tmp/*\n!.gitkeep\nbuild/\n!*.keep\nlinked/\nout/\n"},
                               {"build/tracked.txt", "t\n"},
                               {"real/file.md", "r\n"}},
                              /*force=*/true);
             // A negation that names the file wins over a rule with a slash.
             s.write("app/tmp/.gitkeep", "");
             s.write("app/tmp/x.log", "x\n");
             s.write("app/tmp/deeper/.gitkeep", "");
             // Nothing comes back out of an ignored folder, even one that
             // holds tracked files.
             s.write("app/build/a.keep", "a\n");
             s.write("app/build/b.txt", "b\n");
             s.write("app/build/sub/c.keep", "c\n");
             // A rule for folders does not hide a link to a folder.
             QFile::link(s.path("app/real"), s.path("app/linked"));
             QFile::link(s.path("app/real"), s.path("app/out"));
             // A .gitignore that is a link is not read.
             s.write("app/real/rules", "*.x\n");
             QDir().mkpath(s.path("app/sub"));
             // The target is relative to app/sub. As its rule *.x is not applied, a.x counts as
             // untracked just like b.md.
             QFile::link("../real/rules", s.path("app/sub/.gitignore"));
             s.write("app/sub/a.x", "a\n");
             s.write("app/sub/b.md", "b\n");
             // Rules of every level, anchored and not, with classes and **.
             s.write("app/deep/.gitignore", "/top.txt\n**/gen/**\n*.[oa]\n!keep.o\n\\#hash\n trailing \\ \n");
             for (const char *name : {"deep/top.txt", "deep/x/top.txt", "deep/x/gen/y/z.c", "deep/lib.o", "deep/lib.a",
                                      "deep/keep.o", "deep/#hash", "deep/ trailing  "})
                 s.write(QString("app/") + name, "x\n");
         }},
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
             // Now HEAD, index and disk hold three different contents, so b.md has a change on
             // both sides.
             s.write("app/b.md", "b staged and changed again\n");
             QFile::remove(s.path("app/c.md"));
             s.git("app", {"rm", "-q", "d.md"});
             // Leaves the file on disk, so e.md is deleted in the index and untracked in the
             // working tree at the same time, unlike d.md, which is gone from both.
             s.git("app", {"rm", "-q", "--cached", "e.md"});
             s.write("app/new.md", "new\n");
             s.git("app", {"add", "new.md"});
             s.write("app/dir/f.md", "f\n"); // same content, newer time
             s.write("app/intent.md", "intent\n");
             // The index has an entry but no content for it: the file is new in the working tree,
             // not staged.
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
             // swap turns from a file into a folder and back from a folder into a file, so the
             // same name is a blob on one side of the comparison with HEAD and a tree on the
             // other.
             s.write("app/swap/inner.md", "now a folder\n");
             s.write("app/back", "now a file\n");
             s.git("app", {"add", "swap", "back"});
             // The index now remembers trees that HEAD does not have.
             s.git("app", {"write-tree"});
             // The tree of same/ is equal in HEAD and index. That settles the staged side only:
             // the file on disk must still be compared.
             s.write("app/same/s.md", "changed, not staged\n");
         }},
        {"untracked folders",
         [](GitScratch &s) {
             s.makeRepository("app", {{"src/main.c", "int main;\n"}, {".gitignore", "*.o\n"}});
             s.write("app/src/extra.c", "x\n");
             s.write("app/loose/a.md", "a\n");
             s.write("app/loose/deeper/b.md", "b\n");
             // Ignored inside a folder that also has untracked files, so the folder counts while
             // this file does not.
             s.write("app/loose/deeper/c.o", "ignored\n");
             // Nothing here is untracked in git's sense, so the folder is not listed, and neither
             // are the empty ones made next.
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
             // The rules at the top, the negation included, reach into folders below when they
             // have no slash.
             s.write("app/sub/keep.log", "x");
             s.write("app/sub/other.tmp", "x");
             // The later rule of the same file wins: *.tmp hides other.tmp, and the negation after
             // it brings this one back.
             s.write("app/sub/wanted.tmp", "x");
             s.write("app/sub/tracked.log", "changed\n");
             s.write("app/build/out.bin", "x");
             s.write("app/build/keep.log", "x"); // no way back into an ignored folder
             s.write("app/rooted.txt", "x");
             // /rooted.txt is bound to the folder of its .gitignore, so the file of that name at
             // the top is hidden and this one is not.
             s.write("app/sub/rooted.txt", "x");
             s.write("app/.git/info/exclude", "*.excluded\n");
             s.write("app/a.excluded", "x");
             s.write("app/global-ignores", "*.global\n");
             // A third source of rules beside the .gitignore files and info/exclude. The rule file
             // lies in the working tree here and is itself untracked.
             s.git("app", {"config", "core.excludesFile", s.path("app/global-ignores")});
             s.write("app/b.global", "x");
             // Ignored by the file configured above, two folders down, next to d.md, which is not.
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
             // Each submodule gets one kind of difference: moved has a new commit, dirty an edited
             // file, scratch an untracked file, staged a new commit that "app" has added. clean
             // gets none and shows whether one leaks over.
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
             // A repository inside another is one entry to the outer one, and its files are its
             // own affair. The three lie directly in "app", inside a tracked folder, and inside an
             // untracked folder that also has a plain file.
             s.makeRepository("app/nested", {{"n.md", "n\n"}});
             s.makeRepository("app/tracked/inner", {{"i.md", "i\n"}});
             s.write("app/outer/x.md", "x\n");
             s.makeRepository("app/outer/deep", {{"d.md", "d\n"}});
             QDir().mkpath(s.path("app/fake/.git")); // no repository: looked into
             s.write("app/fake/f.md", "f\n");
         }},
        {"renames",
         [](GitScratch &s) {
             // Eight lines of 50 bytes. The five files share these 400 bytes and differ in at most
             // a last line, so nearly every source resembles every target and the best partner has
             // to be chosen, not the first.
             const QByteArray body = QByteArray("a line that makes the file long enough to compare\n").repeated(8);
             s.makeRepository("app", {{"old.md", body},
                                      {"edited.md", body + "edited\n"},
                                      {"unstaged.md", body + "unstaged\n"},
                                      {"Readme.md", body + "readme\n"},
                                      {"Other.md", body + "other\n"}});
             s.git("app", {"mv", "old.md", "new.md"});
             // git mv does not create the folder it moves into.
             QDir().mkpath(s.path("app/moved"));
             s.git("app", {"mv", "edited.md", "moved/edited.md"});
             // A rename with a change: 407 of 425 bytes stay, far above the threshold but not
             // identical.
             s.write("app/moved/edited.md", body + "edited\nand one more line\n");
             s.git("app", {"add", "moved/edited.md"});
             // Moved without telling git, so the old name is deleted and the new one untracked;
             // untracked files take no part in rename detection.
             QFile::rename(s.path("app/unstaged.md"), s.path("app/unstaged-new.md"));
             // Differs in case alone and is staged, while Other.md below changes its case on disk
             // only.
             s.git("app", {"mv", "Readme.md", "README.md"});
             QFile::rename(s.path("app/Other.md"), s.path("app/other.md"));
         }},
        {"conflicts",
         [](GitScratch &s) {
             s.makeRepository("app", {{"both.md", "base\n"}, {"gone.md", "base\n"}, {"kept.md", "base\n"}});
             s.git("app", {"checkout", "-q", "-b", "other"});
             // Together the two branches leave four kinds of conflict in the index: both.md
             // changed twice (base, ours, theirs), added.md added twice (no base), gone.md deleted
             // by the other side (no theirs) and kept.md deleted by ours (no ours).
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
             // A merge that stops on conflicts exits with an error, which is the result wanted
             // here.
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
             // Checkout applies the filters in the other direction: CR LF for the text files, and
             // the blob's id written into the $Id$ of id.c. What is on disk then differs from the
             // stored blob without being a change.
             s.git("app", {"checkout", "--", "."});
             for (const char *name : {"dos.txt", "id.c", "plain.md"})
                 setModificationTime(s.path(QString("app/") + name), 1500000000);
             // The size stays at 10 bytes; only the cleaned content tells it from the committed
             // one.
             s.write("app/changed.txt", "one\r\nTWO\r\n");
             s.makeRepository("app/auto", {});
             // Set before the commit, so the blobs hold LF although no attribute says so, and the
             // setting alone has to explain the CR LF on disk.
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
             // May fail, since a refresh can end with an error when a file differs from its entry.
             s.git("app", {"update-index", "-q", "--refresh"}, true);
             // Still 5 bytes, and possibly within the time step of the index. A file that is not
             // older than the index cannot be taken as unchanged on its stat data, so its content
             // has to be read.
             s.write("app/same.md", "cccc\n");
             s.write("app/other.md", "o\n");
         }},
        {"symlinks",
         [](GitScratch &s) {
             s.makeRepository("app",
                              {{"target.md", "t\n"}, {"file.md", "f\n"}, {"folder/x.md", "x\n"}, {"staged.md", "s\n"}});
             QFile::link("target.md", s.path("app/link"));
             QFile::link("target.md", s.path("app/becomes-file"));
             QFile::link("target.md", s.path("app/z-link"));
             commitAll(s);
             QFile::remove(s.path("app/link"));
             // A link's content is the text it holds, so this one is modified because "target.md"
             // became "file.md".
             QFile::link("file.md", s.path("app/link"));
             QFile::remove(s.path("app/becomes-file"));
             s.write("app/becomes-file", "now a file\n");
             QFile::remove(s.path("app/file.md"));
             // The reverse of becomes-file: a tracked file turns into a link, again a change of
             // type.
             QFile::link("target.md", s.path("app/file.md"));
             QDir().mkpath(s.path("elsewhere"));
             s.write("elsewhere/x.md", "x\n");
             s.write("elsewhere/y.md", "y\n");
             QDir(s.path("app/folder")).removeRecursively();
             // The folder behind the link holds an x.md with the committed content. Git does not
             // look through links, so folder/x.md is deleted and the link itself is untracked; a
             // plain stat of the path would find the file.
             QFile::link(s.path("elsewhere"), s.path("app/folder"));
             // Listed as one entry and not entered, so the files in elsewhere do not appear under
             // it.
             QFile::link(s.path("elsewhere"), s.path("app/untracked-link"));
             // A link that changed and now points at a file with a change
             // of its own.
             s.write("app/staged.md", "staged change\n");
             // Gives the new target a change of its own, which must not be mixed up with the
             // change of the link.
             s.git("app", {"add", "staged.md"});
             QFile::remove(s.path("app/z-link"));
             QFile::link("staged.md", s.path("app/z-link"));
         }},
        {"links checked out as files",
         [](GitScratch &s) {
             s.makeRepository("app", {{"target.md", "t\n"}, {"other.md", "o\n"}});
             for (const char *name : {"same", "old-time", "edited", "same-size", "to-file"})
                 QFile::link("target.md", s.path(QString("app/") + name));
             commitAll(s);
             // Checked out again where the repository keeps no links: each
             // is a plain file holding the link's text.
             s.git("app", {"config", "core.symlinks", "false"});
             for (const char *name : {"same", "old-time", "edited", "same-size", "to-file"})
                 QFile::remove(s.path(QString("app/") + name));
             s.git("app", {"checkout", "--", "."});
             // Unchanged text with a stale time: it has to be read and hashed as a link's text to
             // come out equal.
             setModificationTime(s.path("app/old-time"), 1500000000);
             s.write("app/edited", "other.md");
             // 9 bytes like "target.md", so the size matches and only the text tells the
             // difference.
             s.write("app/same-size", "target.xx");
             setModificationTime(s.path("app/same-size"), 1500000000);
             QFile::remove(s.path("app/to-file"));
             // A real link in spite of the setting, and one with another target than the committed
             // one.
             QFile::link("other.md", s.path("app/to-file"));
         }},
        {"executable bits",
         [](GitScratch &s) {
             s.makeRepository("app", {{"run.sh", "echo\n"}, {"staged.sh", "echo\n"}, {"plain.md", "p\n"}});
             QFile::setPermissions(s.path("app/run.sh"), QFile::permissions(s.path("app/run.sh")) | QFile::ExeOwner);
             // Changes the index only. staged.sh is executable there but neither in HEAD nor on
             // disk, so its mode differs on both sides, while run.sh differs only in the working
             // tree.
             s.git("app", {"update-index", "--chmod=+x", "staged.sh"});
             s.makeRepository("app/nomode", {{"x.sh", "echo\n"}, {"y.sh", "echo\n"}});
             s.git("app/nomode", {"config", "core.filemode", "false"});
             // Only the mode differs, which this repository is told not to compare; y.sh below has
             // the same mode change plus an edit, and the edit still counts.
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
             // The byte E9 before a dot is not valid UTF-8, so the name would be altered by a trip
             // through QString. It has to come back from index and folder listing byte for byte to
             // be matched with itself.
             writeRaw(root + "/caf\xe9.md", "tracked\n");
             s.git("app", {"add", "-A"});
             s.git("app", {"commit", "-q", "-m", "odd"});
             writeRaw(root + "/caf\xe9.md", "changed\n");
             ::mkdir((root + "/dir\xff").constData(), 0755);
             // Both the folder's name and the file's are invalid UTF-8, so the joined path has to
             // stay bytes all the way.
             writeRaw(root + "/dir\xff/n\xfe.md", "untracked\n");
             // A space and a tab in a name, which break any reading of git's output that splits on
             // them.
             writeRaw(root + "/with space\tand tab.md", "untracked\n");
         }},
        {"folders and files trading places",
         [](GitScratch &s) {
             s.makeRepository("app", {{"was-file", "f\n"}, {"was-folder/a.md", "a\n"}});
             QFile::remove(s.path("app/was-file"));
             // The tracked path is now a folder: was-file counts as deleted and the file inside as
             // untracked. The next two lines do the opposite with was-folder.
             s.write("app/was-file/inner.md", "i\n");
             QDir(s.path("app/was-folder")).removeRecursively();
             s.write("app/was-folder", "now a file\n");
         }},
        {"unborn HEAD",
         [](GitScratch &s) {
             s.makeRepository("app");
             s.write("app/a.md", "a\n");
             s.write("app/b.md", "b\n");
             // With no commit there is no tree to compare with, so what is staged counts as added
             // against nothing, and b.md is untracked.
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
             // The folder's new case covers everything beneath it, so docs/a.md and docs/deep/b.md
             // have to be matched through a differing parent, and new.md lies in a folder that
             // counts as tracked.
             QFile::rename(s.path("app/docs"), s.path("app/Docs"));
             s.write("app/Docs/new.md", "n\n");
             // Another case for a folder one level down, this time one that is created beside the
             // old spelling and not renamed.
             s.write("app/Docs/DEEP/more/c.md", "c\n");
             s.write("app/lib/C.md", "c2\n");
             s.write("app/lib/x.log", "ignored whatever its case\n");
             s.write("app/Other/d.md", "untracked folder\n");
         }},
        {"hidden from the working tree",
         [](GitScratch &s) {
             s.makeRepository("app", {{"assumed.md", "a\n"}, {"skipped.md", "s\n"}, {"seen.md", "x\n"}});
             s.git("app", {"update-index", "--assume-unchanged", "assumed.md"});
             // Without a sparse checkout, git keeps honouring this mark even though the file is
             // present, unlike in the sparse scenarios, where files found on disk are compared
             // again. seen.md is the control that must show.
             s.git("app", {"update-index", "--skip-worktree", "skipped.md"});
             s.write("app/assumed.md", "changed\n");
             s.write("app/skipped.md", "changed\n");
             s.write("app/seen.md", "changed\n");
         }},
        {"folders listed in several reads",
         [](GitScratch &s) {
             // kept.md has to be found among thousands of names, and gone.md can be called missing
             // only after the last part of the listing has been read.
             s.makeRepository("app", {{".gitignore", "*.log\n"}, {"big/kept.md", "k\n"}, {"big/gone.md", "g\n"}});
             QFile::remove(s.path("app/big/gone.md"));
             // Far more names than one read of a listing holds.
             for (int i = 0; i < 3000; ++i)
                 writeRaw(s.path("app/big/an-untracked-file-with-a-long-name-" + QString::number(i) + ".md").toUtf8(),
                          "u\n");
             // An untracked folder whose one untracked file hides among
             // many ignored ones, and one that holds ignored files only.
             QDir().mkpath(s.path("app/logs"));
             QDir().mkpath(s.path("app/quiet"));
             for (int i = 0; i < 400; ++i) {
                 writeRaw(s.path("app/logs/entry-" + QString::number(i) + ".log").toUtf8(), "l\n");
                 writeRaw(s.path("app/quiet/entry-" + QString::number(i) + ".log").toUtf8(), "l\n");
             }
             // Written last, though the listing may return it anywhere: the search cannot stop at
             // the first batch of ignored names.
             s.write("app/logs/notes.txt", "n\n");
         }},

        // Repository formats and index forms git writes today: format 1 with
        // the extensions git reads, per-worktree settings, partial clones,
        // split and sparse indexes read under attribute rules, SHA-256.
        {"partial sparse clone",
         [](GitScratch &s) {
             s.makeRepository("origin", {{"in/a.md", "a\n"},
                                         {"in/b.md", "b\n"},
                                         {"out/c.md", "c\n"},
                                         {"top.md", "t\n"},
                                         {".gitattributes", "*.md text\n"}});
             s.git("", {"clone", "-q", "--bare", "origin", "origin.git"});
             // The serving side has to permit filters, or the clone below would receive all the
             // blobs.
             s.git("origin.git", {"config", "uploadpack.allowFilter", "true"});
             s.git("", {"clone", "-q", "--filter=blob:none", "--sparse", "file://" + s.path("origin.git"), "app"});
             // Brings in the blobs for in/ as it checks them out. The blob of out/c.md stays
             // absent from the object store, so a status must manage without reading it.
             s.git("app", {"sparse-checkout", "set", "in"});
             s.write("app/in/a.md", "changed\n");
             setModificationTime(s.path("app/in/b.md"), 1500000000);
             s.write("app/top.md", "staged\n");
             s.git("app", {"add", "top.md"});
             s.write("app/in/new.md", "n\n");
         }},
        {"format 1 with the extensions git reads",
         [](GitScratch &s) {
             s.makeRepository("app", {{"run.sh", "echo\n"}, {"a.md", "a\n"}});
             // Under format 1, git refuses a repository with an extension it does not know, so a
             // reader has to recognise the four set below and not reject the repository.
             s.git("app", {"config", "core.repositoryformatversion", "1"});
             for (const char *extension : {"noop", "preciousObjects", "partialClone", "worktreeConfig"})
                 s.git("app", {"config", QString("extensions.") + extension, "true"});
             // Added after worktreeConfig is on: with more than one worktree, git accepts the
             // --worktree option below only under that extension.
             s.git("app", {"worktree", "add", "-q", "../wt"});
             // Modes are not compared in this worktree alone.
             s.git("app", {"config", "--worktree", "core.fileMode", "false"});
             for (const char *folder : {"app", "wt"}) {
                 const QString script = s.path(QString(folder) + "/run.sh");
                 // The same mode change in both worktrees: it counts in wt and is passed over in
                 // app. The edit to a.md counts in both.
                 QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
                 s.write(QString(folder) + "/a.md", "changed\n");
             }
         }},
        {"split index with attributes",
         [](GitScratch &s) {
             s.makeRepository("app", {{".gitattributes", "*.md text\n"},
                                      {"a.md", "a\n"},
                                      {"b.md", "b\n"},
                                      {"c.md", "c\n"},
                                      {"d.md", "d\n"}});
             s.git("app", {"update-index", "--split-index"});
             s.write("app/b.md", "staged\n");
             // b.md's current entry now comes from the split part while a.md and c.md come from
             // the shared one, and all three are hashed below.
             s.git("app", {"add", "b.md"});
             // Stale stat data: hashed, under the attribute rules.
             for (const char *name : {"a.md", "b.md", "c.md"})
                 setModificationTime(s.path(QString("app/") + name), 1500000000);
             s.write("app/d.md", "changed\n");
         }},
        {"sparse index with attributes",
         [](GitScratch &s) {
             s.makeRepository("app", {{".gitattributes", "*.md text\n"},
                                      {"in/a.md", "a\n"},
                                      {"in/b.md", "b\n"},
                                      {"out/c.md", "c\n"},
                                      {"top.md", "t\n"}});
             // .gitattributes lies at the top, so cone mode leaves it on disk, and its rule
             // applies to the files in in/ and beside it. The folder out is a single entry.
             s.git("app", {"sparse-checkout", "set", "--cone", "--sparse-index", "in"});
             for (const char *name : {"in/a.md", "top.md"})
                 setModificationTime(s.path(QString("app/") + name), 1500000000);
             s.write("app/in/b.md", "changed\n");
         }},
        {"SHA-256 with a sparse checkout and a linked worktree",
         [](GitScratch &s) {
             QDir().mkpath(s.path("app"));
             // The hash is chosen when the repository is created, hence init by hand. Ids are 32
             // bytes long here and not 20, which shifts the fields of index entries and trees for
             // a reader with a fixed length.
             s.git("app", {"init", "-q", "--object-format=sha256"});
             for (const char *name : {"in/a.md", "in/b.md", "out/c.md", "top.md"})
                 s.write(QString("app/") + name, QByteArray(name) + "\n");
             commitAll(s);
             s.git("app", {"sparse-checkout", "set", "in"});
             // The branch and the folder have different names, so one cannot pass for the other.
             s.git("app", {"worktree", "add", "-q", "-b", "feature", "../wt"});
             s.write("app/in/a.md", "changed\n");
             // Unchanged but stale, so the file itself has to be hashed with SHA-256 to match its
             // entry.
             setModificationTime(s.path("app/in/b.md"), 1500000000);
             s.write("app/in/new.md", "n\n");
             s.write("wt/out/c.md", "changed in the worktree\n");
         }},

        // Repositories read while something in them is not what it claims:
        // files that are no regular files, folders where the index keeps a
        // file.
        {"attribute and submodule files that are no regular files",
         [](GitScratch &s) {
             s.makeRepository("app", {{"a.md", "a\n"}, {"b.md", "b\n"}});
             // Reading through this link would never reach an end. The link is committed, so it is
             // also a tracked entry.
             QFile::link("/dev/zero", s.path("app/.gitattributes"));
             commitAll(s);
             // Opening a FIFO for reading waits for a writer, and none comes here: a reader that
             // does not check the file's type first would hang.
             ASSERT_EQ(::mkfifo(QFile::encodeName(s.path("app/.gitmodules")).constData(), 0644), 0);
             s.write("app/a.md", "changed\n");
             s.write("app/new.md", "n\n");
         }},
        {"folders where the index keeps a hidden or conflicted file",
         [](GitScratch &s) {
             s.makeRepository("app", {{"skipped.md", "s\n"}, {"assumed.md", "a\n"}, {"both.md", "base\n"}});
             s.git("app", {"checkout", "-q", "-b", "other"});
             s.write("app/both.md", "other\n");
             commitAll(s);
             s.git("app", {"checkout", "-q", "main"});
             s.write("app/both.md", "main\n");
             commitAll(s);
             // Leaves both.md with three entries in the index, one for each side and one for the
             // base.
             s.git("app", {"merge", "-q", "other"}, /*mayFail=*/true);
             s.git("app", {"update-index", "--skip-worktree", "skipped.md"});
             s.git("app", {"update-index", "--assume-unchanged", "assumed.md"});
             for (const char *name : {"skipped.md", "assumed.md", "both.md"}) {
                 QFile::remove(s.path(QString("app/") + name));
                 // A folder now stands at each path, with an untracked file in it. The index still
                 // has a file there, hidden by a mark in two cases and in conflict in the third,
                 // so a path known to the index is no proof that a file can be opened.
                 s.write(QString("app/") + name + "/inside.md", "i\n");
             }
         }},
    };
    return all;
}

} // namespace tandro::test
