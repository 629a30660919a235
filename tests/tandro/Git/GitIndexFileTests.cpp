#include "tests/support/TestSupport.h"
#include "tests/tandro/Git/GitTestRepository.h"

#include "tandro/Git/GitIndexFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace tandro;
using tandro::test::BoundedRun;
using tandro::test::GitScratch;

namespace {

// Every field of every entry, as text, so that a difference shows where it is.
QByteArrayList describe(const std::vector<const git_index_entry *> &entries)
{
    QByteArrayList lines;
    for (const git_index_entry *e : entries) {
        char id[GIT_OID_HEXSZ + 1];
        git_oid_tostr(id, sizeof id, &e->id);
        lines << QByteArray(e->path) + ' ' + QByteArray::number(e->mode, 8) + ' ' + id + " stage " +
                     QByteArray::number(GIT_INDEX_ENTRY_STAGE(e)) + " ext " +
                     QByteArray::number(e->flags_extended & GIT_INDEX_ENTRY_EXTENDED_FLAGS) + " valid " +
                     QByteArray::number((e->flags & GIT_INDEX_ENTRY_VALID) != 0) + " times " +
                     QByteArray::number(e->ctime.seconds) + '.' + QByteArray::number(e->ctime.nanoseconds) + ' ' +
                     QByteArray::number(e->mtime.seconds) + '.' + QByteArray::number(e->mtime.nanoseconds) + " stat " +
                     QByteArray::number(e->dev) + ' ' + QByteArray::number(e->ino) + ' ' + QByteArray::number(e->uid) +
                     ' ' + QByteArray::number(e->gid) + ' ' + QByteArray::number(e->file_size);
    }
    return lines;
}

QByteArrayList libraryEntries(const QString &root)
{
    GitLibrary::bootstrap();
    auto opened = GitLibrary::open(root);
    git_index *raw = nullptr;
    EXPECT_EQ(git_repository_index(&raw, opened.handle.get()), 0);
    GitIndexHandle index(raw);
    std::vector<const git_index_entry *> entries;
    for (size_t i = 0; i < git_index_entrycount(index.get()); ++i)
        entries.push_back(git_index_get_byindex(index.get(), i));
    return describe(entries);
}

// The paths the path-only walk gives, or none when it refuses the file.
std::optional<QByteArrayList> walkedPaths(const QByteArray &indexPath)
{
    QByteArrayList paths;
    size_t announced = 0;
    const bool read = GitIndexFile::forEachPath(
        indexPath, [&](size_t count, size_t) { announced = count; },
        [&](const char *path, size_t length) {
            EXPECT_EQ(std::strlen(path), length);
            paths << QByteArray(path, qsizetype(length));
        });
    if (!read)
        return std::nullopt;
    EXPECT_EQ(announced, size_t(paths.size()));
    return paths;
}

QByteArrayList ownEntries(const GitIndexFile &file)
{
    std::vector<const git_index_entry *> entries;
    for (const git_index_entry &entry : file.entries())
        entries.push_back(&entry);
    return describe(entries);
}

} // namespace

// Index versions 2, 3 (extended flags) and 4 (paths packed against the
// previous one) read the same as libgit2 reads them, conflicts and long
// names included.
TEST(GitIndexFile, ReadsWhatLibgit2Reads)
{
    GitScratch scratch;
    QString deep;
    for (int i = 0; i < 16; ++i)
        deep += QString(240, QChar('a' + i)) + '/';
    scratch.makeRepository("app", {{"a.md", "a\n"},
                                   {"b/c.md", "c\n"},
                                   {"b/c/d.md", "d\n"},
                                   {"b-c.md", "e\n"},
                                   {"conflict.md", "base\n"},
                                   {deep + "long.md", "long\n"}});
    scratch.git("app", {"checkout", "-q", "-b", "other"});
    scratch.write("app/conflict.md", "other\n");
    scratch.git("app", {"commit", "-q", "-am", "other"});
    scratch.git("app", {"checkout", "-q", "main"});
    scratch.write("app/conflict.md", "main\n");
    scratch.git("app", {"commit", "-q", "-am", "main"});
    scratch.git("app", {"merge", "-q", "other"}, /*mayFail=*/true);
    scratch.write("app/intent.md", "i\n");
    scratch.git("app", {"add", "-N", "intent.md"});
    scratch.git("app", {"update-index", "--assume-unchanged", "a.md"});
    const QByteArray indexPath = QFile::encodeName(scratch.path("app/.git/index"));

    for (const char *version : {"2", "3", "4"}) {
        SCOPED_TRACE(version);
        if (QByteArrayView(version) == "2")
            scratch.git("app", {"rm", "-q", "--cached", "intent.md"}); // version 2 has no extended flags
        scratch.git("app", {"update-index", "--index-version", version});
        const auto file = GitIndexFile::read(indexPath);
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(ownEntries(*file), libraryEntries(scratch.path("app")));
        QByteArrayList paths;
        for (const git_index_entry &entry : file->entries())
            paths << entry.path;
        EXPECT_EQ(walkedPaths(indexPath), paths);
        if (QByteArrayView(version) == "2")
            scratch.git("app", {"add", "-N", "intent.md"});
    }

    // A split index (replaced, deleted and added entries over the shared
    // index; nameless replacements packed against the previous path in
    // version 4) reads as the same index unsplit reads in libgit2.
    for (const char *version : {"3", "4"}) {
        SCOPED_TRACE(std::string("split, version ") + version);
        scratch.git("app", {"update-index", "--index-version", version});
        scratch.git("app", {"update-index", "--split-index"});
        scratch.write("app/b/c.md", QByteArray("changed in ") + version + "\n");
        scratch.git("app", {"add", "b/c.md"});
        scratch.git("app", {"rm", "-q", "--cached", "b-c.md"});
        scratch.write(QString("app/new%1.md").arg(version), "n\n");
        scratch.git("app", {"add", QString("new%1.md").arg(version)});
        const auto split = GitIndexFile::read(indexPath);
        ASSERT_TRUE(split.has_value());
        scratch.git("app", {"update-index", "--no-split-index"});
        EXPECT_EQ(ownEntries(*split), libraryEntries(scratch.path("app")));
        scratch.git("app", {"add", "b-c.md"});
    }
}

// Forms left to libgit2 and damaged files give none, never a wrong list.
TEST(GitIndexFile, RefusesWhatItCannotRead)
{
    GitScratch scratch;
    scratch.makeRepository("app", {{"a.md", "a\n"}, {"b.md", "b\n"}});
    const QString indexPath = scratch.path("app/.git/index");
    QFile file(indexPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    ASSERT_TRUE(GitIndexFile::read(QFile::encodeName(indexPath)).has_value());

    // Both readers refuse the same files.
    const auto readBytes = [&](const QByteArray &bytes) {
        scratch.write("app/.git/index", bytes);
        auto read = GitIndexFile::read(QFile::encodeName(indexPath));
        EXPECT_EQ(walkedPaths(QFile::encodeName(indexPath)).has_value(), read.has_value());
        return read;
    };
    EXPECT_FALSE(readBytes(good.left(40)).has_value());
    EXPECT_FALSE(readBytes(QByteArray("DIRC garbage that is no index")).has_value());
    QByteArray wrongCount = good;
    wrongCount[11] = char(200);
    EXPECT_FALSE(readBytes(wrongCount).has_value());
    QByteArray version9 = good;
    version9[7] = 9;
    EXPECT_FALSE(readBytes(version9).has_value());
    EXPECT_FALSE(GitIndexFile::read(QFile::encodeName(scratch.path("app/.git/missing"))).has_value());

    // A split index is read whole (merged with its shared part), never
    // walked path by path.
    scratch.write("app/.git/index", good);
    scratch.git("app", {"update-index", "--split-index"});
    const auto split = GitIndexFile::read(QFile::encodeName(indexPath));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->entries().size(), 2u);
    EXPECT_FALSE(walkedPaths(QFile::encodeName(indexPath)).has_value());
    EXPECT_FALSE(walkedPaths(QFile::encodeName(scratch.path("app/.git/missing"))).has_value());
    scratch.write("app/.git/index", "");
    EXPECT_FALSE(walkedPaths(QFile::encodeName(indexPath)).has_value());
}

// A split index is merged only with the shared index its name says, one
// level deep, and only with deletions and replacements among its entries:
// anything else is a damaged file, read in bounded time and memory. Each
// case in a child, as each once took down what read it.
TEST(GitIndexFile, RefusesADamagedSplitIndex)
{
    for (const tandro::test::DamagedIndex &damaged : tandro::test::damagedIndexes()) {
        SCOPED_TRACE(damaged.name);
        GitScratch scratch;
        QDir().mkpath(scratch.path("git"));
        damaged.write(scratch.path("git"));
        const QByteArray indexPath = QFile::encodeName(scratch.path("git/index"));
        const BoundedRun run =
            tandro::test::runBounded([&] { return !GitIndexFile::read(indexPath).has_value(); }, 256 << 20, 30);
        EXPECT_TRUE(run.passed()) << run.describe();
    }
}
