/*
 * Checks how ViewerDiffPresenter asks for a file's diff and what it puts into the ViewerStore when
 * the answer comes, late or without a patch. The diff loader is real, but the reader below it is
 * scripted and can be held, so a test can look at the state while a request is under way. The
 * usual course is to show a file, pick a display mode, call refresh(), wait in settle() and read
 * the store's diff content. The fixture is the presenter's host as well, so the presenter asks it
 * for the file and the permissions.
 */
#include "tandro/Document/ViewerDiffPresenter.h"

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "TandroKit/GitIndexing/SuffixPathIndex.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Viewer/DiffDisplayPreference.h"

#include "tests/tandro/Document/DocumentFakes.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace tandro;
using namespace tandro::test;
using M = ViewerDisplayMode;
using Kind = GitFileDiff::Kind;

namespace {

// Answers each file's diff as the test set it, "path@target#n" by default;
// held while `hold` is set, so a test decides when results arrive.
class ScriptedDiffReader final : public GitDiffReading {
public:
    std::optional<GitFileDiff> diff(const QString &filePath, const QString &, GitComparisonTarget target) const override
    {
        // Blocks the calling thread, so it relies on the loader reading away from the test's
        // thread; otherwise nobody could clear `hold`. The wait comes before the lock, so a held
        // read does not keep the mutex.
        while (hold.load())
            QThread::msleep(2);
        std::lock_guard lock(mutex);
        const auto it = outcomes.find(filePath);
        if (it != outcomes.end())
            return it->second;
        // The first read of a.md for target 0 gives "/docs/a.md@0#1". The count rises with each
        // such read, so two patches for the same file are never equal.
        return GitFileDiff::patch(QStringLiteral("%1@%2#%3").arg(filePath).arg(int(target)).arg(++calls));
    }
    // Guards `outcomes` and `calls`, which the test and a reading thread may touch at the same
    // time. Mutable because diff() is const.
    mutable std::mutex mutex;
    std::map<QString, GitFileDiff> outcomes;
    mutable int calls = 0;
    std::atomic<bool> hold{false};
};

// Answers without looking at the disk: every path lies in a repository rooted at /docs, and there
// is no index of tracked files.
class OneRootIndex final : public GitFileIndexing {
public:
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override { return nullptr; }
    std::optional<QString> repositoryRoot(const QString &) override { return QStringLiteral("/docs"); }
    GitRootLookup repositoryRootLookup(const QString &) override { return GitRootLookup::found("/docs"); }
    void warm(const QString &) override {}
};

class DiffPresenterTest : public ::testing::Test, public ViewerDiffPresenterHost {
public:
    DiffPresenterTest()
    {
        allowed.canSelectPreviewMode = allowed.canSelectSourceMode = true;
        allowed.canSelectDiffMode = allowed.canSelectRenderedDiffMode = true;
        // Built once the permissions are set, with the fixture itself as host. Being the last
        // member, it is destroyed before the loader, the preference and the store it uses.
        presenter = std::make_unique<ViewerDiffPresenter>(&loader, std::make_shared<OneRootIndex>(), store(),
                                                          preference, *this);
    }

    // ViewerDiffPresenterHost
    std::optional<QString> diffedFile() const override { return doc.store->pendingPath(); }
    ViewerCapabilities capabilities() const override { return allowed; }

    ViewerStore &store() { return *doc.store; }
    // Waits until every asked diff has come back.
    void settle()
    {
        // The assertion leaves only this helper, not the test that called it: after a timeout the
        // test goes on and its own checks run too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->pendingCount() == 0; }, 10000));
    }

    FakeDocumentStore doc;
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    DiffDisplayPreference preference{*defaults};
    std::shared_ptr<ScriptedDiffReader> reader = std::make_shared<ScriptedDiffReader>();
    GitDiffLoader loader{reader};
    ViewerCapabilities allowed;
    std::unique_ptr<ViewerDiffPresenter> presenter;
};

TEST_F(DiffPresenterTest, OutsideTheDiffModesNothingIsShown)
{
    doc.show("/docs/a.md");
    // Starts from an old diff, so that "unavailable" shows that refresh() took it away and not
    // just that none was there.
    store().setDiffContent(ViewerDiffContent::diff("old"));
    for (M mode : {M::rendered, M::source}) {
        store().setDisplayMode(mode);
        presenter->refresh();
        EXPECT_TRUE(store().diffContent().isUnavailable());
    }
    // A diff mode the window may not show counts as none.
    store().setDisplayMode(M::diff);
    allowed.canSelectDiffMode = false;
    presenter->refresh();
    EXPECT_TRUE(store().diffContent().isUnavailable());
    // The refused mode must not start a read either.
    EXPECT_EQ(presenter->pendingCount(), 0);
}

TEST_F(DiffPresenterTest, PendingFirstThenTheDiffWhichStaysWhileTheNextLoads)
{
    doc.show("/docs/a.md");
    store().setDisplayMode(M::diff);
    // Held before refresh(), so the pending state can be checked without racing the reader.
    reader->hold = true;
    presenter->refresh();
    EXPECT_TRUE(store().diffContent().isPending());
    reader->hold = false;
    settle();
    ASSERT_TRUE(store().diffContent().isDiff());
    const QString first = store().diffContent().patch();
    // The part before "#" names the file and the target; the count after it is left open.
    EXPECT_TRUE(first.startsWith("/docs/a.md@0#"));

    reader->hold = true;
    presenter->refresh();
    EXPECT_EQ(store().diffContent().patch(), first) << "the shown diff stays while the new one loads";
    reader->hold = false;
    settle();
    // The reader's count makes the second patch differ from the first, so unequal text means the
    // new result replaced the old one.
    EXPECT_NE(store().diffContent().patch(), first);
}

TEST_F(DiffPresenterTest, ResultsThatNoLongerFitAreDropped)
{
    struct Case {
        const char *name;
        std::function<void(DiffPresenterTest &)> change;
    };
    const Case cases[] = {
        {"another file", [](DiffPresenterTest &t) { t.doc.show("/docs/b.md"); }},
        {"left the diff modes", [](DiffPresenterTest &t) { t.store().setDisplayMode(M::rendered); }},
        {"another target", [](DiffPresenterTest &t) { t.store().setComparisonTarget(GitComparisonTarget::head); }},
    };
    for (const Case &c : cases) {
        // Each case undoes what the one before changed: the file, the target and the mode. The
        // content starts as unavailable, so a diff seen at the end can only be the late result.
        doc.show("/docs/a.md");
        store().setComparisonTarget(GitComparisonTarget::parentBranch);
        store().setDisplayMode(M::renderedDiff);
        store().setDiffContent(ViewerDiffContent::unavailable());
        reader->hold = true;
        presenter->refresh();
        // The change falls between request and answer: the reader is still held, so its result
        // arrives when the state no longer matches.
        c.change(*this);
        reader->hold = false;
        settle();
        // Asks only that no diff is shown; pending and unavailable are both accepted.
        EXPECT_FALSE(store().diffContent().isDiff()) << c.name;
    }
}

TEST_F(DiffPresenterTest, OutcomesWithoutAPatchAreUnavailableNotEmpty)
{
    for (const GitFileDiff &outcome :
         {GitFileDiff::of(Kind::noChanges), GitFileDiff::tooLarge(2 << 20), GitFileDiff::of(Kind::untracked),
          GitFileDiff::of(Kind::binary), GitFileDiff::of(Kind::notInRepository), GitFileDiff::of(Kind::noCommits)}) {
        {
            // The inner block frees the mutex before refresh(). Kept any longer, the reader would
            // wait for it and settle() would run into its timeout.
            std::lock_guard lock(reader->mutex);
            reader->outcomes["/docs/a.md"] = outcome;
        }
        doc.show("/docs/a.md");
        store().setDisplayMode(M::diff);
        // An old diff must give way too: a file without changes may not go on showing the last
        // patch.
        store().setDiffContent(ViewerDiffContent::diff("old"));
        presenter->refresh();
        settle();
        EXPECT_TRUE(store().diffContent().isUnavailable()) << int(outcome.kind);
        // Only a patch too large keeps its length, and only changes that are
        // not text or a repository without commits say so, for the page to
        // say why.
        EXPECT_EQ(store().diffContent().tooLargeBytes(),
                  outcome.kind == Kind::tooLarge ? std::optional<qint64>(2 << 20) : std::nullopt)
            << int(outcome.kind);
        EXPECT_EQ(store().diffContent().isNotText(), outcome.kind == Kind::binary) << int(outcome.kind);
        EXPECT_EQ(store().diffContent().isWithoutCommits(), outcome.kind == Kind::noCommits) << int(outcome.kind);
    }
}

TEST_F(DiffPresenterTest, ToggleLayoutFlipsThePreference)
{
    EXPECT_EQ(preference.layout(), ViewerDiffBridge::Layout::inlineLayout);
    // The presenter was given this same preference object, so the flip can be read from it
    // directly. Two flips lead back to the start.
    presenter->toggleLayout();
    EXPECT_EQ(preference.layout(), ViewerDiffBridge::Layout::sideBySide);
    presenter->toggleLayout();
    EXPECT_EQ(preference.layout(), ViewerDiffBridge::Layout::inlineLayout);
}

} // namespace
