#include "TandroKit/GitIndexing/BaseDirectoryDescriptor.h"
#include "TandroKit/GitIndexing/SuffixPathIndex.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tandro;

TEST(SuffixPathIndex, MatchesWholeComponentsOnly)
{
    const SuffixPathIndex index(QStringList{"/r/docs/guide.md", "/r/other/guide.md", "/r/docs/myguide.md", "/r/a[1].md",
                                            "/r/sub/docs/guide.md"});
    struct Case {
        QString suffix;
        QStringList expected;
    };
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
    original.reset();
    for (int i = 0; i < 5000; i += 97)
        EXPECT_EQ(copy.matches(QString("file%1.md").arg(i)), QStringList{paths.at(i)});
    EXPECT_EQ(copy.matches("README.md"), paths.mid(5000));
    EXPECT_TRUE(copy.contains("/r/n49/README.md"));
    EXPECT_FALSE(copy.contains("/r/n50/README.md"));

    const SuffixPathIndex empty;
    EXPECT_EQ(empty.matches("README.md"), QStringList());
    EXPECT_FALSE(empty.contains("/r/n1/README.md"));
}

TEST(BaseDirectoryDescriptor, NameIsTheLastComponent)
{
    EXPECT_EQ((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, "/home/u/app/"}.name()), "app");
    EXPECT_EQ((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::plainFolder, "/"}.name()), "/");
    EXPECT_NE((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, "/a"}),
              (BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::unusableRepository, "/a"}));
}
