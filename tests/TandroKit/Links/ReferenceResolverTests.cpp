#include "TandroKit/GitIndexing/DisabledGitFileIndex.h"
#include "TandroKit/Links/ReferenceResolver.h"
#include "TandroKit/Links/TrackedPathResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// An index over a fixed list of tracked files, counting its lookups.
class FixedGitIndex final : public GitFileIndexing {
public:
    // The index is built once here and shared by pointer, so later lookups cost no rebuild.
    explicit FixedGitIndex(QStringList files) : m_files(std::make_shared<SuffixPathIndex>(std::move(files))) {}
    // Ignores the path and hands out the same index for any document. The increment is made under
    // the lock, so concurrent calls are counted exactly.
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override
    {
        QMutexLocker lock(&m_mutex);
        ++lookups;
        return m_files;
    }
    std::optional<QString> repositoryRoot(const QString &) override { return std::nullopt; }
    GitRootLookup repositoryRootLookup(const QString &) override { return GitRootLookup::noRepository(); }
    void warm(const QString &) override {}
    int lookups = 0;

private:
    QMutex m_mutex; // guards lookups
    std::shared_ptr<const SuffixPathIndex> m_files;
};

// Creates an empty file along with its parent folders, which QFile::open would not create. A
// failed ASSERT leaves only this helper, not the calling test, which then goes on without the
// file.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(ReferenceResolver, ResolvesFromTheLinkTextAlone)
{
    // Relative links start from the document's folder, /repo/docs, so "../src/main.cpp" becomes
    // /repo/src/main.cpp. None of these paths has to exist.
    const QString base = "/repo/docs/readme.md";
    struct Case {
        QString href;
        ResolvedReference expected;
    };
    // Surrounding spaces, the fragment and the query are cut off, and percent escapes are decoded:
    // "my%20notes.md" names "my notes.md". Decoding can also rule a link out, as with "a%0Ab.md",
    // which would hold a line feed. Web and mail links need a host or an address, other schemes
    // give nothing, and "//example.com/x" is not taken for an absolute path.
    const Case cases[] = {
        {"guide.md", ResolvedReference::localFile("/repo/docs/guide.md")},
        {"./sub/a.md", ResolvedReference::localFile("/repo/docs/sub/a.md")},
        {"../src/main.cpp", ResolvedReference::localFile("/repo/src/main.cpp")},
        {"  guide.md  ", ResolvedReference::localFile("/repo/docs/guide.md")},
        {"/etc/hosts", ResolvedReference::localFile("/etc/hosts")},
        {"guide.md#install", ResolvedReference::localFile("/repo/docs/guide.md")},
        {"img.png?raw=true", ResolvedReference::localFile("/repo/docs/img.png")},
        {"my%20notes.md", ResolvedReference::localFile("/repo/docs/my notes.md")},
        {"#section", ResolvedReference::nothing()},
        {"", ResolvedReference::nothing()},
        {"?query", ResolvedReference::nothing()},
        {"https://example.com/a?b#c", ResolvedReference::externalURL(QUrl("https://example.com/a?b#c"))},
        {"HTTP://Example.com", ResolvedReference::externalURL(QUrl("HTTP://Example.com"))},
        {"mailto:someone@example.com", ResolvedReference::externalURL(QUrl("mailto:someone@example.com"))},
        {"mailto:", ResolvedReference::nothing()},
        {"http:///nohost", ResolvedReference::nothing()},
        {"javascript:alert(1)", ResolvedReference::nothing()},
        {"file:///etc/passwd", ResolvedReference::nothing()},
        {"ftp://example.com/x", ResolvedReference::nothing()},
        {"vscode://open?x", ResolvedReference::nothing()},
        {"//example.com/x", ResolvedReference::nothing()},
        {"java\tscript:alert(1)", ResolvedReference::nothing()},
        {"a%0Ab.md", ResolvedReference::nothing()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReferenceResolver::resolve(c.href, base), c.expected) << c.href.toStdString();
}

TEST(TrackedPathResolver, PlacesLocalLinksOnDiskThenAmongTrackedFiles)
{
    QTemporaryDir dir;
    // The temporary folder may itself be reached through a symbolic link. Resolving it first gives
    // the files, the index and the expected results one spelling of the root.
    const QString root = QDir(dir.path()).canonicalPath();
    for (const char *file :
         {"/README.md", "/docs/guide.md", "/docs/api/guide.md", "/other/guide.md", "/src/main.cpp", "/notes/todo.md"})
        touch(root + file);
    const QString base = root + "/docs/api/index.md";
    // Lists /gone/deleted.md, which was not created above, so an index match without a file behind
    // it can be tested.
    auto index = std::make_shared<FixedGitIndex>(
        QStringList{root + "/README.md", root + "/other/guide.md", root + "/docs/guide.md", root + "/docs/api/guide.md",
                    root + "/src/main.cpp", root + "/gone/deleted.md", root + "/notes/todo.md"});
    const TrackedPathResolver resolver(std::make_shared<DefaultFileReader>(), index);

    struct Case {
        QString href;
        ResolvedReference expected;
    };
    // "docs/guide.md" would be /docs/api/docs/guide.md from the base; that is missing, so the
    // suffix search finds /docs/guide.md. "missing/guide.md" shows that the search does not fall
    // back to the bare file name when the folder part matches nothing.
    const Case cases[] = {
        // Where the link points, when something is there.
        {"guide.md", ResolvedReference::localFile(root + "/docs/api/guide.md")},
        {"../../README.md", ResolvedReference::localFile(root + "/README.md")},
        {root + "/src/main.cpp", ResolvedReference::localFile(root + "/src/main.cpp")},
        // Else among the tracked files by suffix, the nearest to the document first.
        {"main.cpp", ResolvedReference::localFile(root + "/src/main.cpp")},
        {"/notes/todo.md", ResolvedReference::localFile(root + "/notes/todo.md")},
        {"docs/guide.md", ResolvedReference::localFile(root + "/docs/guide.md")},
        {"missing/guide.md", ResolvedReference::notPlaced()},
        // Tracked, but deleted from the working tree.
        {"deleted.md", ResolvedReference::notPlaced()},
        {"nowhere.md", ResolvedReference::notPlaced()},
        {"https://example.com", ResolvedReference::externalURL(QUrl("https://example.com"))},
        {"#top", ResolvedReference::nothing()},
        {"mailto:", ResolvedReference::nothing()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolver.resolve(c.href, base), c.expected) << c.href.toStdString();

    // A batch asks the index once.
    index->lookups = 0;
    QStringList hrefs;
    for (const Case &c : cases)
        hrefs << c.href;
    // "guide.md" goes in twice: 13 links are passed, but the result is keyed by link text and
    // holds 12 entries.
    const auto all = resolver.resolveAll(hrefs + QStringList{"guide.md"}, base);
    EXPECT_EQ(index->lookups, 1);
    EXPECT_EQ(all.size(), qsizetype(std::size(cases)));
    // An absent key would read as nothing() and pass for "#top" and "mailto:". The size check
    // above rules that out.
    for (const Case &c : cases)
        EXPECT_EQ(all.value(c.href, ResolvedReference::nothing()), c.expected) << c.href.toStdString();
}

TEST(TrackedPathResolver, SuffixMatchPrefersTheDocumentsOwnBranchOfTheTree)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    for (const char *file : {"/a/x/setup.md", "/b/setup.md", "/b/deep/page.md"})
        touch(root + file);
    // /a/x/setup.md comes first in the list, so a resolver that simply took the first match would
    // fail the query from /b.
    auto index = std::make_shared<FixedGitIndex>(QStringList{root + "/a/x/setup.md", root + "/b/setup.md"});
    const TrackedPathResolver resolver(std::make_shared<DefaultFileReader>(), index);
    // Neither document has setup.md beside it, so both queries reach the suffix search with the
    // same two candidates. From /b/deep the one sharing /b wins; from /a the one sharing /a wins,
    // although it lies a folder deeper.
    EXPECT_EQ(resolver.resolve("setup.md", root + "/b/deep/page.md"),
              ResolvedReference::localFile(root + "/b/setup.md"));
    EXPECT_EQ(resolver.resolve("setup.md", root + "/a/page.md"), ResolvedReference::localFile(root + "/a/x/setup.md"));
}

TEST(TrackedPathResolver, WithoutRepositoryAMissingTargetIsNotPlaced)
{
    const TrackedPathResolver resolver(std::make_shared<DefaultFileReader>(), std::make_shared<DisabledGitFileIndex>());
    // With nothing on disk and no index to search, the outcome is "not placed", which is distinct
    // from nothing(), the result for a link that has no usable target.
    EXPECT_EQ(resolver.resolve("missing.md", "/nonexistent/doc.md"), ResolvedReference::notPlaced());
    // The plain resolver still says where the link pointed: what "not found" shows.
    EXPECT_EQ(ReferenceResolver::resolve("missing.md", "/nonexistent/doc.md"),
              ResolvedReference::localFile("/nonexistent/missing.md"));
}

TEST(DisabledGitFileIndex, KnowsNoRepository)
{
    DisabledGitFileIndex index;
    // A caller must be ready for a null index here, not an empty one.
    EXPECT_EQ(index.trackedFileIndex("/any/file"), nullptr);
    EXPECT_EQ(index.repositoryRoot("/any/file"), std::nullopt);
    EXPECT_EQ(index.repositoryRootLookup("/any/file"), GitRootLookup::noRepository());
    EXPECT_EQ(index.repositoryRootLookupForDirectory("/any"), GitRootLookup::noRepository());
    // Has no result to check; the call only has to return.
    index.warm("/any/file");
}
