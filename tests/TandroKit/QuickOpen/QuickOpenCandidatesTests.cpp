/*
 * Tests the directory scanner and the gathering of quick open candidates on a small real file
 * tree. The fixture builds that tree, links included, in a temporary folder before each test, and
 * the tests state what they expect relative to its root. Scans are compared as whole lists, so
 * order counts as well as content. Collection is run both with no git index, when the root is
 * scanned, and with a fake one that hands back a fixed list of tracked files.
 */
#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "TandroKit/QuickOpen/DirectoryFileScanner.h"
#include "TandroKit/QuickOpen/QuickOpenCandidates.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// GoogleTest makes a new fixture for each test, so files and links that one test adds are not
// there for the next.
class ScannerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The temporary folder may itself lie behind a link. Resolved paths are compared with
        // paths built on `root`, so `root` must be resolved first or those comparisons would fail.
        root = QDir(dir.path()).canonicalPath();
        // Visible files lie at depths 0 (a.md) to 3 (src/deep/deeper/d.txt). The others are
        // hidden, or sit in folders that a scan leaves out even when hidden files are asked for,
        // such as .git and node_modules.
        for (const char *file : {"a.md", ".hidden.md", "src/b.cpp", "src/deep/c.h", "src/deep/deeper/d.txt",
                                 ".git/config", "node_modules/x/index.js", ".build/out.o", "docs/.secret/e.md"})
            touch(QLatin1String(file));
        // A folder link that a scan must not enter, or src/b.cpp would show up a second time as
        // loop/b.cpp. The file link after it is listed like a file, and the link without a target
        // is not.
        QFile::link(root + QStringLiteral("/src"), root + QStringLiteral("/loop"));
        QFile::link(root + QStringLiteral("/a.md"), root + QStringLiteral("/z-link.md"));
        QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/dangling.md"));
    }
    void touch(const QString &relative)
    {
        const QString path = root + QLatin1Char('/') + relative;
        // Opening a file for writing does not create its parent folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Cuts by length alone, so every path must lie under `root`. The extra 1 drops the slash: with
    // root "/tmp/t", "/tmp/t/src/b.cpp" is cut at 7 and gives "src/b.cpp".
    QStringList relative(const QStringList &paths) const
    {
        QStringList out;
        for (const QString &p : paths)
            out.append(p.mid(root.size() + 1));
        return out;
    }

    QTemporaryDir dir;
    QString root;
};

// A repository whose tracked files are given.
class FakeGitIndex final : public GitFileIndexing {
public:
    FakeGitIndex(QString root, QStringList tracked) : m_root(std::move(root)), m_tracked(std::move(tracked)) {}
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override
    {
        return std::make_shared<SuffixPathIndex>(m_tracked);
    }
    // The argument is ignored: every path counts as inside the one repository.
    std::optional<QString> repositoryRoot(const QString &) override { return m_root; }
    GitRootLookup repositoryRootLookup(const QString &) override { return GitRootLookup::found(m_root); }
    void warm(const QString &) override {}

private:
    QString m_root;
    QStringList m_tracked;
};

} // namespace

TEST_F(ScannerFixture, ExcludedFoldersDepthHiddenAndLinks)
{
    // Files come level by level, by name within a level, so a small count keeps the shallowest
    // ones. Five files match without hidden ones: a count of 3 truncates, a count of exactly 5
    // does not. Files left out for their depth do not count as truncation.
    const struct {
        int depth;
        int count;
        bool hidden;
        QStringList files;
        bool truncated;
    } cases[] = {
        {8, 100, false, {"a.md", "z-link.md", "src/b.cpp", "src/deep/c.h", "src/deep/deeper/d.txt"}, false},
        {0, 100, false, {"a.md", "z-link.md"}, false},
        {1, 100, false, {"a.md", "z-link.md", "src/b.cpp"}, false},
        {8, 3, false, {"a.md", "z-link.md", "src/b.cpp"}, true},
        {8, 5, false, {"a.md", "z-link.md", "src/b.cpp", "src/deep/c.h", "src/deep/deeper/d.txt"}, false},
        {8,
         100,
         true,
         {".hidden.md", "a.md", "z-link.md", "src/b.cpp", "docs/.secret/e.md", "src/deep/c.h", "src/deep/deeper/d.txt"},
         false},
    };
    for (const auto &c : cases) {
        DirectoryFileScanner scanner{c.depth, c.count};
        const auto result = scanner.scan(root, c.hidden);
        EXPECT_EQ(relative(result.files), c.files) << "depth " << c.depth << " count " << c.count;
        EXPECT_EQ(result.isTruncated, c.truncated) << "depth " << c.depth << " count " << c.count;
    }
    EXPECT_TRUE(DirectoryFileScanner{}.scan(root + QStringLiteral("/missing"), false).files.isEmpty());
}

TEST_F(ScannerFixture, CollectPutsRecentAndBookmarksFirstOnce)
{
    DirectoryFileScanner scanner{8, 100};
    // The recent src/b.cpp comes first, then the bookmarked link, which stands for a.md. The scan
    // finds both again and they are dropped, which leaves c.h and d.txt: four in all.
    const QuickOpenCandidateSet set = QuickOpenCandidates::collect(
        root, root + QStringLiteral("/a.md"), nullptr, scanner,
        {root + QStringLiteral("/src/b.cpp"), root + QStringLiteral("/missing.md")},
        {root + QStringLiteral("/z-link.md"), QDir::homePath() + QStringLiteral("/not-there.md")}, false);
    const QList<QuickOpenCandidate> &all = set.candidates();
    ASSERT_EQ(all.size(), 4) << "missing files dropped; a link and its target are one";
    EXPECT_EQ(all[0].source, QuickOpenCandidate::Source::recentDocument);
    EXPECT_EQ(all[0].pathText, QStringLiteral("src/b.cpp"));
    EXPECT_EQ(all[1].source, QuickOpenCandidate::Source::bookmark);
    // The candidate keeps the path of the link as it was bookmarked; only the resolved path names
    // the target, and duplicates are recognised by that one.
    EXPECT_EQ(all[1].url, root + QStringLiteral("/z-link.md"));
    EXPECT_EQ(all[1].resolvedPath, root + QStringLiteral("/a.md"));
    EXPECT_EQ(all[2].pathText, QStringLiteral("src/deep/c.h"));
    EXPECT_FALSE(set.isTruncated());
}

TEST_F(ScannerFixture, CollectedFilesCarryTheirResolvedPathsThroughLinkedFolders)
{
    // The folder is reached through a link, and one of its files is a link
    // to a file elsewhere.
    QFile::link(root + QStringLiteral("/a.md"), root + QStringLiteral("/src/deep/to-a.md"));
    const QuickOpenCandidateSet set =
        QuickOpenCandidates::collect(root + QStringLiteral("/loop"), root + QStringLiteral("/loop/b.cpp"), nullptr,
                                     DirectoryFileScanner{1, 100}, {}, {}, false);
    // Keyed by the shown path because order does not matter here. A file that was not collected
    // gives an empty string and fails its comparison.
    QMap<QString, QString> resolved;
    for (const QuickOpenCandidate &c : set.candidates())
        resolved.insert(c.pathText, c.resolvedPath);
    EXPECT_EQ(resolved.value("b.cpp"), root + QStringLiteral("/src/b.cpp"));
    EXPECT_EQ(resolved.value("deep/c.h"), root + QStringLiteral("/src/deep/c.h"));
    EXPECT_EQ(resolved.value("deep/to-a.md"), root + QStringLiteral("/a.md"));
}

TEST_F(ScannerFixture, CollectInRepositoryUsesTrackedFilesAndTheAnchorsFolder)
{
    // Both files are untracked. The first lies beside the anchor and is found there; the second is
    // neither tracked nor in that folder, so it must not appear.
    touch(QStringLiteral("src/new-untracked.cpp"));
    touch(QStringLiteral("build/generated.cpp"));
    FakeGitIndex git(root, {root + QStringLiteral("/a.md"), root + QStringLiteral("/src/b.cpp"),
                            root + QStringLiteral("/src/deep/deeper/d.txt"), root + QStringLiteral("/.github/ci.yml"),
                            root + QStringLiteral("/node_modules/x/index.js")});
    // Depth 2 leaves out the tracked d.txt, which lies three folders down.
    DirectoryFileScanner scanner{2, 100};
    const QuickOpenCandidateSet set =
        QuickOpenCandidates::collect(root, root + QStringLiteral("/src/b.cpp"), &git, scanner, {}, {}, false);
    QStringList texts;
    for (const QuickOpenCandidate &c : set.candidates())
        texts.append(c.pathText);
    EXPECT_EQ(texts, (QStringList{"src/b.cpp", "src/new-untracked.cpp", "a.md"}))
        << "the anchor's folder, then tracked files within depth, hidden and excluded ones left out";

    // Without a git index, the same root is scanned.
    const QuickOpenCandidateSet scanned = QuickOpenCandidates::collect(root, root + QStringLiteral("/a.md"), nullptr,
                                                                       DirectoryFileScanner{8, 3}, {}, {}, false);
    // The limit of 3 is used up by a.md, z-link.md and src/b.cpp before duplicates are merged, so
    // fewer candidates than the limit remain.
    EXPECT_EQ(scanned.size(), 2) << "a.md, src/b.cpp: the link is a.md again";
    EXPECT_TRUE(scanned.isTruncated());
}
