#include "TandroKit/GitIndexing/BaseDirectoryDescriptor.h"
#include "TandroKit/GitIndexing/SuffixPathIndex.h"

#include <gtest/gtest.h>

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

TEST(BaseDirectoryDescriptor, NameIsTheLastComponent)
{
    EXPECT_EQ((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, "/home/u/app/"}.name()), "app");
    EXPECT_EQ((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::plainFolder, "/"}.name()), "/");
    EXPECT_NE((BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, "/a"}),
              (BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::unusableRepository, "/a"}));
}
