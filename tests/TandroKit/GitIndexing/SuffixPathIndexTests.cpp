/*
 * Pins how an index of file paths answers three questions: which paths end in a given run of
 * components, whether a whole path is present, and how many there are. The first two tests
 * construct the index straight from a list. The third fills a Builder with a common prefix plus
 * relative paths, calls build(), and compares the result with an index made from the same paths
 * written out in full. A last, separate test covers the name and equality of a base directory
 * descriptor.
 */
#include "TandroKit/GitIndexing/BaseDirectoryDescriptor.h"
#include "TandroKit/GitIndexing/SuffixPathIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tandro;

TEST(SuffixPathIndex, MatchesWholeComponentsOnly)
{
    // "myguide.md" is there to catch a plain string comparison, since it ends in "guide.md"
    // without having that as its last component. Results are expected in the order of this list.
    const SuffixPathIndex index(QStringList{"/r/docs/guide.md", "/r/other/guide.md", "/r/docs/myguide.md", "/r/a[1].md",
                                            "/r/sub/docs/guide.md"});
    struct Case {
        QString suffix;
        QStringList expected;
    };
    // A leading "./" is dropped, and a leading "/" does not anchor at the root:
    // "/sub/docs/guide.md" still finds the file below /r. Brackets and the asterisk are ordinary
    // characters, so "a[1].md" matches literally and "*.md" finds nothing. An empty suffix or one
    // ending in a slash matches nothing.
    const Case cases[] = {
        {"guide.md", {"/r/docs/guide.md", "/r/other/guide.md", "/r/sub/docs/guide.md"}},
        {"docs/guide.md", {"/r/docs/guide.md", "/r/sub/docs/guide.md"}},
        {"./docs/guide.md", {"/r/docs/guide.md", "/r/sub/docs/guide.md"}},
        {"/sub/docs/guide.md", {"/r/sub/docs/guide.md"}},
        {"uide.md", {}},
        {"a[1].md", {"/r/a[1].md"}},
        {"*.md", {}},
        {"", {}},
        {"docs/", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(index.matches(c.suffix), c.expected) << c.suffix.toStdString();
    EXPECT_TRUE(index.contains("/r/a[1].md"));
    // A lookup needs the whole path: "guide.md" is a known suffix, yet no file sits directly at
    // /r/guide.md.
    EXPECT_FALSE(index.contains("/r/guide.md"));
    EXPECT_EQ(index.count(), 5);
}

// Thousands of names (collisions in the table included), the same name in
// many folders, an empty index, and a copy that outlives its original.
TEST(SuffixPathIndex, LargeSetsAndCopies)
{
    QStringList paths;
    for (int i = 0; i < 5000; ++i)
        paths << QString("/r/d%1/file%2.md").arg(i % 7).arg(i);
    for (int i = 0; i < 50; ++i)
        paths << QString("/r/n%1/README.md").arg(i);
    std::optional<SuffixPathIndex> original(std::in_place, paths);
    const SuffixPathIndex copy = *original;
    // Destroying the original before the first query shows that the copy keeps its data alive by
    // itself.
    original.reset();
    // File names are unique, so each query must give exactly one path. For i = 97 that is
    // /r/d6/file97.md, because 97 % 7 is 6.
    for (int i = 0; i < 5000; i += 97)
        EXPECT_EQ(copy.matches(QString("file%1.md").arg(i)), QStringList{paths.at(i)});
    // The README paths start at position 5000, and all 50 must come back in insertion order.
    EXPECT_EQ(copy.matches("README.md"), paths.mid(5000));
    EXPECT_TRUE(copy.contains("/r/n49/README.md"));
    EXPECT_FALSE(copy.contains("/r/n50/README.md"));

    const SuffixPathIndex empty;
    EXPECT_EQ(empty.matches("README.md"), QStringList());
    EXPECT_FALSE(empty.contains("/r/n1/README.md"));
}

// Paths built on a shared prefix answer as the whole paths would: a suffix
// may reach into the prefix, a lookup must match the prefix too, and the list
// is made only when asked for.
TEST(SuffixPathIndex, PrefixedPathsAnswerAsWholePaths)
{
    const QStringList relative{"docs/guide.md", "guide.md", "sub/docs/guide.md", "grüße/naïve.md", "x"};
    SuffixPathIndex::Builder builder("/home/u/app/");
    for (const QString &path : relative) {
        // Written into the room, as the git reader does, and through append.
        if (path.startsWith("sub")) {
            builder.append(path);
            continue;
        }
        // Asks for eight units more than the path needs, so that commit() has to go by the length
        // it is given and not by the size of the room.
        char16_t *room = builder.room(path.size() + 8);
        std::copy(path.utf16(), path.utf16() + path.size(), room);
        builder.commit(path.size());
    }
    const SuffixPathIndex built = std::move(builder).build();
    QStringList whole;
    for (const QString &path : relative)
        whole << "/home/u/app/" + path;
    const SuffixPathIndex reference(whole);

    // "app/guide.md" crosses from the prefix into the relative part, "pp/guide.md" starts inside a
    // component, and "other/home/u/app/x" is longer than the path it ends with.
    const QString suffixes[] = {"guide.md",
                                "docs/guide.md",
                                "app/guide.md",
                                "u/app/docs/guide.md",
                                "/home/u/app/guide.md",
                                "home/u/app/x",
                                "pp/guide.md",
                                "naïve.md",
                                "grüße/naïve.md",
                                "x",
                                "/x",
                                "other/home/u/app/x",
                                "",
                                "app/"};
    for (const QString &suffix : suffixes)
        EXPECT_EQ(built.matches(suffix), reference.matches(suffix)) << suffix.toStdString();
    // Literal answers as well, because two indexes that were wrong in the same way would still
    // agree with each other.
    EXPECT_EQ(built.matches("app/guide.md"), QStringList{"/home/u/app/guide.md"});
    EXPECT_EQ(built.matches("/home/u/app/guide.md"), QStringList{"/home/u/app/guide.md"});
    EXPECT_TRUE(built.matches("pp/guide.md").isEmpty());

    // "/home/u/ap/x" has a known relative part under a wrong prefix, and
    // "/home/u/app/sub/guide.md" has the right prefix with an unknown rest. Both parts have to
    // match.
    const QString lookups[] = {"/home/u/app/x",
                               "/home/u/ap/x",
                               "/home/u/app/docs/guide.md",
                               "home/u/app/x",
                               "x",
                               "/home/u/app/grüße/naïve.md",
                               "/home/u/app/sub/guide.md"};
    for (const QString &path : lookups)
        EXPECT_EQ(built.contains(path), reference.contains(path)) << path.toStdString();
    EXPECT_EQ(built.count(), relative.size());
    EXPECT_EQ(built.candidates(), whole);
    const SuffixPathIndex copy = built;
    // Compares addresses, not contents: a copy shares the one list instead of making its own.
    EXPECT_EQ(&copy.candidates(), &built.candidates());

    const SuffixPathIndex nothing = SuffixPathIndex::Builder("/r/").build();
    EXPECT_TRUE(nothing.isEmpty());
    EXPECT_TRUE(nothing.candidates().isEmpty());
    // The prefix alone is not an entry, so a builder without paths gives an index that matches
    // nothing.
    EXPECT_TRUE(nothing.matches("r/x").isEmpty());
}

TEST(BaseDirectoryDescriptor, NameIsTheLastComponent)
{
    // A trailing slash does not produce an empty name, and the root, which has no component, is
    // named "/".
    EXPECT_EQ((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, "/home/u/app/"}.name()), "app");
    EXPECT_EQ((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::plainFolder, "/"}.name()), "/");
    // The kind takes part in equality, so the same path with another kind is another descriptor.
    EXPECT_NE((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, "/a"}),
              (BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::unusableRepository, "/a"}));
}
