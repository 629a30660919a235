/*
 * Runs the quick-open environment against a real folder tree and a real git repository in a
 * temporary directory. The fixture lays out the files, indexes some of them and hands its own
 * stores and home folder to each environment; the tests then check where a scan starts, which
 * candidates come back and in what order, and how single paths are listed or resolved. Answers
 * arrive as futures, which are waited for with the event loop running. The key mapping and the
 * shortcut list are checked at the end without the fixture.
 */
#include "tandro/QuickOpen/AppQuickOpenEnvironment.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/GitIndexing/DisabledGitFileIndex.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/QuickOpen/QuickOpenKeyAction.h"
#include "tandro/QuickOpen/QuickOpenShortcutCatalog.h"
#include "tandro/Session/RecentDocumentsStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tandro {
namespace {

// Creates missing parent folders, so callers can name a deep path at once, and replaces a file
// that exists. The file is closed on return, so its content is on disk before git or a scan reads
// it. The assertion ends this helper only, not the calling test.
void write(const QString &path, const QByteArray &data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Waits with the event loop running, so that work queued to this thread can finish the future; a
// plain result() would block that loop. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value. After a timeout the failure is recorded, but result() still blocks until
// there is a result.
template <typename T> T await(QFuture<T> future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return future.result();
}

QStringList shownPaths(const QuickOpenCandidateSet &set)
{
    QStringList out;
    for (const QuickOpenCandidate &c : set.candidates())
        out.append(c.pathText);
    return out;
}

std::shared_ptr<GitFileIndexing> realGitIndex()
{
    return std::make_shared<GitCommandFileIndex>(
        std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
}

class AppQuickOpenEnvironmentTest : public ::testing::Test {
protected:
    // The two deep files sit on either side of the depth limit of 8: deep-enough.md is below eight
    // folders (src, deep, a to f), and too-deep.md is below a ninth, g.
    void SetUp() override
    {
        // Each expected path is built from this one form of the temporary folder's path, so
        // comparisons do not hinge on how the system spells it.
        root = pathKey(dir.path());
        repo = root + "/repo";
        write(repo + "/README.md");
        write(repo + "/src/deep/a/b/c/d/e/f/g/too-deep.md");
        write(repo + "/src/deep/a/b/c/d/e/f/deep-enough.md");
        write(repo + "/src/main.cpp");
        write(repo + "/node_modules/pkg/index.js");
        write(repo + "/.build/out.txt");
        write(repo + "/ignored.log");
        write(repo + "/.gitignore", "ignored.log\n");
        test::runCommand("git", {"-C", repo, "init", "-q"});
        // With -f the files are added whatever ignore rules the machine has. node_modules is
        // tracked on purpose: its absence from the candidates then shows the folder exclusion at
        // work, not a missing index entry. Nothing is committed, so the index is the only record
        // of these files.
        test::runCommand("git", {"-C", repo, "add", "-f", "README.md", "src", ".gitignore", "node_modules"});
        write(root + "/plain/notes.md");
        write(root + "/plain/sub/more.md");
        write(root + "/elsewhere/recent.md");
        write(root + "/elsewhere/marked.md");
    }

    // The environment gets plain pointers to the fixture's stores, so it must not outlive the
    // fixture. The temporary root plays the home folder, which keeps the real one out of the
    // tests.
    AppQuickOpenEnvironment environment(std::optional<QString> current, std::shared_ptr<GitFileIndexing> git)
    {
        AppQuickOpenEnvironment::Inputs inputs;
        inputs.gitIndex = std::move(git);
        inputs.currentFile = std::move(current);
        inputs.recentDocuments = &recents;
        inputs.bookmarks = &bookmarks;
        inputs.home = root;
        return AppQuickOpenEnvironment(inputs);
    }

    QTemporaryDir dir;
    QString root;
    QString repo;
    // Has to stay above the two stores, which are built on it.
    std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    RecentDocumentsStore recents{*defaults, 25, nullptr};
    BookmarkStore bookmarks{*defaults};
};

TEST_F(AppQuickOpenEnvironmentTest, ScanStartsAtTheRepositoryTheFolderOrHome)
{
    auto git = realGitIndex();
    using Plan = AppQuickOpenEnvironment::ScanPlan;
    const Plan inRepo = AppQuickOpenEnvironment::scanPlan(repo + "/src/main.cpp", git.get(), root);
    EXPECT_EQ(inRepo.root, repo);
    EXPECT_EQ(inRepo.scanner.maxDepth, 8);
    EXPECT_EQ(inRepo.scanner.maxCount, 10000);
    EXPECT_EQ(inRepo.scanner.excludedFolderNames, (QStringList{".git", "node_modules", ".build"}));
    EXPECT_TRUE(inRepo.usesGitIndex);
    const Plan outside = AppQuickOpenEnvironment::scanPlan(root + "/plain/notes.md", git.get(), root);
    // Without a repository around it, the file's own folder is the start.
    EXPECT_EQ(outside.root, root + "/plain");
    EXPECT_EQ(outside.scanner.maxDepth, 8);
    const Plan none = AppQuickOpenEnvironment::scanPlan(std::nullopt, git.get(), root);
    EXPECT_EQ(none.root, root);
    // Depth 0 takes the files directly in home and enters no subfolder, so opening without a file
    // does not walk the whole home folder.
    EXPECT_EQ(none.scanner.maxDepth, 0);
    EXPECT_FALSE(none.usesGitIndex);
}

TEST_F(AppQuickOpenEnvironmentTest, CandidatesInARepositoryAreItsTrackedFilesAfterRecentsAndBookmarks)
{
    recents.noteOpened(root + "/elsewhere/recent.md");
    bookmarks.add(root + "/elsewhere/marked.md");
    AppQuickOpenEnvironment env = environment(repo + "/src/main.cpp", realGitIndex());
    const QuickOpenCandidateSet set = await(env.candidateSet());
    const QStringList paths = shownPaths(set);
    ASSERT_GE(paths.size(), 2);
    // Recents come before bookmarks and both before the repository's files, even though these two
    // lie outside the repository.
    EXPECT_EQ(set.candidates()[0].source, QuickOpenCandidate::Source::recentDocument);
    EXPECT_EQ(set.candidates()[1].source, QuickOpenCandidate::Source::bookmark);
    EXPECT_TRUE(paths.contains("README.md"));
    EXPECT_TRUE(paths.contains("src/deep/a/b/c/d/e/f/deep-enough.md"));
    // Each is left out on different grounds: nine folders deep, tracked but in an excluded folder,
    // untracked in an excluded folder, and ignored by git.
    for (const char *absent :
         {"src/deep/a/b/c/d/e/f/g/too-deep.md", "node_modules/pkg/index.js", ".build/out.txt", "ignored.log"})
        EXPECT_FALSE(paths.contains(absent)) << absent;
    EXPECT_FALSE(set.isTruncated());
}

TEST_F(AppQuickOpenEnvironmentTest, WithoutARepositoryTheFolderIsScannedAndWithoutAFileOnlyHome)
{
    AppQuickOpenEnvironment outside = environment(root + "/plain/notes.md", realGitIndex());
    // Paths are shown relative to the scanned folder, here "plain".
    EXPECT_EQ(shownPaths(await(outside.candidateSet())), (QStringList{"notes.md", "sub/more.md"}));

    write(root + "/top.md");
    AppQuickOpenEnvironment none = environment(std::nullopt, realGitIndex());
    // The files under plain, repo and elsewhere stay out because of depth 0.
    EXPECT_EQ(shownPaths(await(none.candidateSet())), (QStringList{"top.md"}));
}

TEST_F(AppQuickOpenEnvironmentTest, ARepositoryWhoseIndexCannotBeReadFallsBackToTheScan)
{
    QFile::remove(repo + "/.git/index");
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    write(repo + "/.git/index", QByteArray("DIRC\0\0\0\x63garbage", 16));
    AppQuickOpenEnvironment env = environment(repo + "/src/main.cpp", realGitIndex());
    const QStringList paths = shownPaths(await(env.candidateSet()));
    EXPECT_TRUE(paths.contains("README.md"));
    EXPECT_TRUE(paths.contains("src/main.cpp"));
    // The folder exclusion holds for the scan as well, not only for the list taken from the index.
    EXPECT_FALSE(paths.contains("node_modules/pkg/index.js"));
}

TEST_F(AppQuickOpenEnvironmentTest, ListingsFolderTestsAndResolving)
{
    AppQuickOpenEnvironment env = environment(repo + "/README.md", std::make_shared<DisabledGitFileIndex>());
    const std::optional<QStringList> entries = await(env.directoryEntries(repo));
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->contains(repo + "/.gitignore")) << "hidden entries too; the model filters";
    EXPECT_TRUE(entries->contains(repo + "/src"));
    // No value, as opposed to an empty list: callers can tell a folder that cannot be listed from
    // one with nothing in it.
    EXPECT_FALSE(await(env.directoryEntries(root + "/vanished")));
    EXPECT_FALSE(await(env.directoryEntries(repo + "/README.md"))) << "a file is no folder";

    EXPECT_TRUE(await(env.isDirectory(repo + "/src")));
    EXPECT_FALSE(await(env.isDirectory(repo + "/README.md")));
    // A folder resolves to the README.md in it, while a path that does not exist resolves to
    // nothing.
    EXPECT_EQ(await(env.resolveFileToOpen(repo)), repo + "/README.md");
    EXPECT_EQ(await(env.resolveFileToOpen(root + "/vanished")), std::nullopt);
}

TEST(QuickOpenKeys, MapTheFiveKeysAndNothingElse)
{
    using K = QuickOpenKeyAction::Kind;
    // The number is the step for the selection, -1 being one row up. Return and Enter are separate
    // key codes in Qt, the second being the keypad's, so both need a row.
    const QList<QPair<int, std::optional<QuickOpenKeyAction>>> cases{
        {Qt::Key_Up, QuickOpenKeyAction{K::moveSelection, -1}},
        {Qt::Key_Down, QuickOpenKeyAction{K::moveSelection, 1}},
        {Qt::Key_Tab, QuickOpenKeyAction{K::completePath}},
        {Qt::Key_Return, QuickOpenKeyAction{K::commit}},
        {Qt::Key_Enter, QuickOpenKeyAction{K::commit}},
        {Qt::Key_Escape, QuickOpenKeyAction{K::dismiss}},
        {Qt::Key_A, std::nullopt},
        {Qt::Key_Left, std::nullopt},
        {Qt::Key_Backspace, std::nullopt},
        {Qt::Key_PageDown, std::nullopt},
    };
    for (const auto &[key, action] : cases)
        EXPECT_EQ(QuickOpenKeyAction::action(key), action) << key;

    const ShortcutSection section = QuickOpenShortcutCatalog::section();
    // Down and Up share one entry.
    ASSERT_EQ(section.entries.size(), 4);
    EXPECT_EQ(section.entries[0].key, "Down / Up");
    EXPECT_EQ(section.entries[3].key, "Esc");
    // Getting the key itself back would mean that no text was found for it.
    EXPECT_NE(section.title, "shortcuts.section.quickOpen") << "the title is looked up";
    // Each call makes new ids, so an id from one call does not find its entry in the next.
    EXPECT_NE(QuickOpenShortcutCatalog::section().entries[0].id, section.entries[0].id);
}

} // namespace
} // namespace tandro
