/*
 * Checks folder listing, name ordering, wildcard matching and the choice of the file to open,
 * using real files in temporary folders. sortedContents() returns folders and files as two
 * separate lists, while sortedEntries() returns one mixed list; both follow the order of
 * compareFileNames(), which ignores case at first and compares digit runs by value. The listing
 * and resolver tests build their folder first and then pass a DefaultFileReader to the call under
 * test.
 */
#include "TandroKit/Files/DirectoryEnumeration.h"
#include "TandroKit/Files/SupportedFileResolver.h"
#include "TandroKit/Files/WildcardMatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tandro;

namespace {

// Makes the missing parent folders first, because opening a file for writing does not create them.
// A failed ASSERT returns only from this helper: the failure is recorded, but the calling test
// goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

QStringList names(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << QFileInfo(p).fileName();
    return out;
}

} // namespace

TEST(DirectoryEnumeration, SplitsSortsAndHides)
{
    QTemporaryDir dir;
    for (const char *f : {"file10.md", "File2.md", "file1.md", "b.txt", "A.txt", ".hidden", "a01.txt"})
        touch(dir.filePath(QString::fromLatin1(f)));
    QDir(dir.path()).mkpath("Src");
    QDir(dir.path()).mkpath("docs");
    QDir(dir.path()).mkpath(".git");
    // Both link targets are relative and are read from the folder that holds the link. zlink
    // therefore leads to docs and is listed as a folder, while dangling leads nowhere and is
    // listed with the files.
    ASSERT_EQ(::symlink("docs", QFile::encodeName(dir.filePath("zlink")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.filePath("dangling")).constData()), 0);
    DefaultFileReader reader;

    const auto shown = DirectoryEnumeration::sortedContents(dir.path(), false, reader);
    ASSERT_TRUE(shown);
    // Plain character codes would put Src before docs, since capitals come first there.
    EXPECT_EQ(names(shown->folders), (QStringList{"docs", "Src", "zlink"}));
    // File2 sits between file1 and file10 because 2 is less than 10 as a number, although "10"
    // sorts before "2" as text. The hidden file is left out because the second argument is false.
    EXPECT_EQ(names(shown->files),
              (QStringList{"A.txt", "a01.txt", "b.txt", "dangling", "file1.md", "File2.md", "file10.md"}));
    EXPECT_EQ(shown->files.first(), dir.filePath("A.txt"));

    const auto all = DirectoryEnumeration::sortedContents(dir.path(), true, reader);
    ASSERT_TRUE(all);
    EXPECT_EQ(names(all->folders), (QStringList{".git", "docs", "Src", "zlink"}));
    EXPECT_TRUE(names(all->files).contains(".hidden"));

    // A missing folder and a path to a plain file both give no value at all, not an empty listing.
    EXPECT_FALSE(DirectoryEnumeration::sortedContents(dir.filePath("missing"), false, reader));
    EXPECT_FALSE(DirectoryEnumeration::sortedContents(dir.filePath("b.txt"), false, reader));
}

TEST(DirectoryEnumeration, NaturalOrder)
{
    const char *ordered[] = {"a", "A1", "a2", "a02b", "a10", "a100", "b", "chapter 9", "Chapter 10", "z"};
    // Ten names give nine neighbouring pairs, each checked in both directions so that swapping the
    // arguments must swap the sign. In a2 < a02b the digit runs are both worth 2, so the trailing
    // b decides.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(std::string(ordered[i]) + " < " + ordered[i + 1]);
        EXPECT_LT(compareFileNames(QString::fromLatin1(ordered[i]), QString::fromLatin1(ordered[i + 1])), 0);
        EXPECT_GT(compareFileNames(QString::fromLatin1(ordered[i + 1]), QString::fromLatin1(ordered[i])), 0);
    }
    // A total order: names equal but for case or zeros still differ.
    EXPECT_NE(compareFileNames("a", "A"), 0);
    EXPECT_NE(compareFileNames("a1", "a01"), 0);
    EXPECT_EQ(compareFileNames("same", "same"), 0);
    // Digit runs longer than any integer type compare by value all the same.
    EXPECT_LT(compareFileNames("v99999999999999999999998", "v99999999999999999999999"), 0);
}

TEST(DirectoryEnumeration, ListingOrderIsTheNaturalOrder)
{
    // Names of every kind the listing sorts by a shortcut or by the full
    // comparison, mixed: the folder's order must be compareFileNames' order.
    const auto u = [](const char16_t *text) { return QStringView(text).toString(); };
    // Some names differ only in case, so the file system must tell a from A or fewer files would
    // exist than expected. The two names with 250 digits differ only in the last one, which forces
    // the comparison to the very end, and at 251 bytes they stay within the usual limit of 255 for
    // a file name.
    const QStringList names{"a",
                            "A",
                            "a1",
                            "a01",
                            "a001b",
                            "a1b",
                            "A1B",
                            "a10",
                            "a9",
                            "a099",
                            "b",
                            "B1",
                            "_x",
                            "~x",
                            "Zeta",
                            "zeta2",
                            "0",
                            "00",
                            "9",
                            "10",
                            "chapter 9",
                            "Chapter 10",
                            "file.MD",
                            "file.md",
                            "file-2",
                            "file_2",
                            "file 2",
                            "v99999999999999999999998",
                            "v99999999999999999999999",
                            "n" + QString(250, '9'),
                            "n" + QString(249, '9') + "8",
                            u(u"\u00e4"),
                            u(u"\u00c42"),
                            u(u"\u00e9t\u00e9"),
                            u(u"x\u0663"),
                            "x3",
                            "x12",
                            u(u"x\u0661\u0662"),
                            u(u"a\u200b1"),
                            u(u"\U0001F4C4 notes"),
                            u(u"Stra\u00dfe"),
                            "strasse"};
    QTemporaryDir dir;
    for (const QString &name : names)
        touch(dir.filePath(name));
    // The single folder sorts between a1 and a9, in the middle of the files, so a listing that put
    // folders first would fail here.
    QDir(dir.path()).mkpath("a5");
    QStringList expected = names;
    expected << "a5";
    // No two names compare as equal, so there is exactly one sorted order and the result does not
    // depend on the order in which the names start.
    std::sort(expected.begin(), expected.end(),
              [](const QString &x, const QString &y) { return compareFileNames(x, y) < 0; });

    DefaultFileReader reader;
    const auto entries = DirectoryEnumeration::sortedEntries(dir.path(), false, reader, "/base/");
    ASSERT_TRUE(entries);
    QStringList listed;
    for (const DirectoryEntry &entry : *entries) {
        listed << entry.name().toString();
        // The last argument is put in front of each name as it stands, in place of the real
        // folder, so it has to bring its own trailing slash: "/base/" and a5 give /base/a5.
        EXPECT_EQ(entry.path, "/base/" + entry.name().toString());
        EXPECT_EQ(entry.isFolder, entry.name() == u"a5");
    }
    EXPECT_EQ(listed, expected);
}

TEST(WildcardMatcher, Patterns)
{
    struct Case {
        const char *pattern;
        const char *name;
        bool matches;
    };
    // A pattern without * or ? is searched for anywhere in the name; with one of them it must
    // cover the name from start to end. In a*b*c against aXXbYYc the stars take XX and YY, and
    // without the final c nothing is left to match the pattern's last letter. A ? takes exactly
    // one character, so ?.md refuses ab.md.
    const Case cases[] = {
        {"", "anything", true},
        {"read", "README.md", true}, // substring, any case
        {"ME.m", "README.md", true},
        {"xyz", "README.md", false},
        {"*.md", "README.MD", true},
        {"*.md", "notes.mdx", false}, // wildcards match the whole name
        {"read*", "README.md", true},
        {"*me*", "README.md", true},
        {"?eadme.md", "README.md", true},
        {"??adme.md", "README.md", true},
        {"?.md", "ab.md", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*", "", true},
        {"**x", "abx", true},
        {"  read  ", "README", true}, // surrounding blanks are typing noise
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(WildcardMatcher::matches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.matches);
    }
}

TEST(SupportedFileResolver, FileItselfOrTheFoldersDocument)
{
    QTemporaryDir dir;
    DefaultFileReader reader;
    touch(dir.filePath("repo/src/main.cpp"));
    touch(dir.filePath("repo/Readme.md"));
    touch(dir.filePath("repo/a.md"));
    touch(dir.filePath("code/z.py"));
    touch(dir.filePath("code/archive.zip"));
    touch(dir.filePath("code/b.cpp"));
    touch(dir.filePath("binary/blob.zip"));
    QDir(dir.path()).mkpath("empty");

    // A path to a file comes back as it is, even though the folder holding it would resolve to
    // b.cpp.
    EXPECT_EQ(SupportedFileResolver::resolveFileToOpen(dir.filePath("code/z.py"), reader), dir.filePath("code/z.py"));
    // The readme wins although a.md sorts before it.
    EXPECT_EQ(SupportedFileResolver::resolveFileToOpen(dir.filePath("repo"), reader), dir.filePath("repo/Readme.md"));
    // Without a readme the first supported file in name order is taken: archive.zip comes first
    // but is not supported, and b.cpp precedes z.py although it was created later.
    EXPECT_EQ(SupportedFileResolver::resolveFileToOpen(dir.filePath("code"), reader), dir.filePath("code/b.cpp"));
    // A folder with only unsupported files, an empty folder and a missing path all end without a
    // file to open.
    EXPECT_FALSE(SupportedFileResolver::resolveFileToOpen(dir.filePath("binary"), reader));
    EXPECT_FALSE(SupportedFileResolver::resolveFileToOpen(dir.filePath("empty"), reader));
    EXPECT_FALSE(SupportedFileResolver::resolveFileToOpen(dir.filePath("missing"), reader));
}
