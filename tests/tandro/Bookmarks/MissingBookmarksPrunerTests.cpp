/*
 * Checks the pruning of bookmarks whose files are gone, and the text of its alerts. The pruner
 * looks for the files asynchronously, then either reports that none is missing or asks for consent
 * and removes them from the store. A fake stands in for the alerts and writes to a log the test
 * keeps, so no dialog has to be answered. The alert tests at the end call the text and dialog
 * builders directly, without a pruner.
 */
#include "tests/tandro/Bookmarks/BookmarkFixture.h"

#include "TandroKit/Loading/FileReading.h"
#include "tandro/Bookmarks/MissingBookmarksPruner.h"

#include <QTest>

using namespace tandro;
using namespace tandro::test;

namespace {

// Kept apart from the fake because the pruner takes ownership of that. The test sets the answer
// here and reads the calls back from here.
struct AlertLog {
    QList<QStringList> confirmations;
    int noneMissing = 0;
    bool consent = true;
    std::function<void()> whileAsking; // runs while an alert is open
};

class FakeAlerts final : public MissingBookmarksAlerting {
public:
    explicit FakeAlerts(AlertLog &log) : m_log(log) {}
    bool confirmRemoval(const QStringList &paths) override
    {
        // The call is logged and the hook run before the answer is returned, so the hook acts in
        // the middle of a pruning run.
        m_log.confirmations.append(paths);
        if (m_log.whileAsking)
            m_log.whileAsking();
        return m_log.consent;
    }
    void reportNoneMissing() override { ++m_log.noneMissing; }

private:
    AlertLog &m_log;
};

class MissingBookmarksPrunerTest : public BookmarkFixture {
protected:
    // Waits with the event loop turning, since the result comes back asynchronously. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void run()
    {
        QFuture<void> done = pruner.pruneMissingBookmarks();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 5000));
    }

    // Declared before the pruner, whose fake alerts hold a reference to it.
    AlertLog log;
    MissingBookmarksPruner pruner{store, std::make_shared<DefaultFileReader>(), std::make_unique<FakeAlerts>(log)};
};

TEST_F(MissingBookmarksPrunerTest, NoBookmarksAtAllReportsNoneMissing)
{
    run();
    EXPECT_EQ(log.noneMissing, 1);
    EXPECT_TRUE(log.confirmations.isEmpty());
    EXPECT_FALSE(pruner.isPruning());
}

TEST_F(MissingBookmarksPrunerTest, ConsentRemovesEveryMissingBookmarkAndDeclineKeepsThem)
{
    store.add(touch("kept.md"));
    // These files are never created; only their paths are bookmarked. With the kept one the store
    // holds 13 entries.
    for (int i = 0; i < 12; ++i)
        store.add(path(QStringLiteral("gone%1.md").arg(i)));
    log.consent = false;
    run();
    ASSERT_EQ(log.confirmations.size(), 1);
    // The alert is handed all twelve paths. Cutting the list to ten is left to the text builder.
    EXPECT_EQ(log.confirmations[0].size(), 12);
    EXPECT_EQ(store.library().entries().size(), 13);

    log.consent = true;
    run();
    EXPECT_EQ(names(store.library().entries()), QStringList({"kept.md"}));
}

TEST_F(MissingBookmarksPrunerTest, ASecondRequestDuringARunIsIgnored)
{
    store.add(path("gone.md"));
    // Covers a request made while the alert is open. It must return a finished future at once,
    // without asking a second time.
    log.whileAsking = [this] {
        // The alert is open: the user chooses the menu item again.
        QFuture<void> again = pruner.pruneMissingBookmarks();
        EXPECT_TRUE(again.isFinished());
    };
    QFuture<void> first = pruner.pruneMissingBookmarks();
    // Covers the earlier gap: the run must count as started from the first call, not only once the
    // alert shows. Two alerts would otherwise be logged.
    QFuture<void> second = pruner.pruneMissingBookmarks(); // before the check came back
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished(); }, 5000));
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(log.confirmations.size(), 1);
    EXPECT_FALSE(pruner.isPruning());
}

TEST_F(MissingBookmarksPrunerTest, OnlyTheExistenceAnswerCounts)
{
    // A file that exists but cannot be read is not missing.
    const QString locked = touch("locked.md");
    // Taking away all permissions stops reading, but asking whether a file exists depends on the
    // folder's permissions, not on its own.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    EXPECT_TRUE(MissingBookmarksPruner::missingURLs({locked, path("gone.md")}, DefaultFileReader()) ==
                QStringList({path("gone.md")}));
}

// The listing is plain text (Alert::make), and each path in it is shown as
// names are elsewhere: "\u202Egnp.md" cannot read "dm.png", a tab or line
// feed cannot break the list, and a 4,026-character path cannot widen the
// alert past the screen.
TEST(MissingBookmarksAlertsTest, HostilePathsAreEscapedAndCut)
{
    // Grows by 251 characters a round from 5, so it stops after 16 rounds at 4,021. The last part
    // adds 24, giving 4,045, above the 4,026 asked for.
    QString deep = "/gone";
    while (deep.size() < 4000)
        deep += "/" + QString(250, 'd');
    deep += "/" + QString(20, 'e') + ".md";
    ASSERT_GE(deep.size(), 4026);
    const QStringList paths = {QString::fromUtf8("/gone/\u202Egnp.md"), "/gone/tab\tname.md", "/gone/line\nbreak.md",
                               "/gone/<h1>x</h1>.md", deep};
    const QStringList lines = MissingBookmarksAlerts::informativeText(paths).split('\n');
    // Five paths give five lines only if the line feed inside the third is escaped; left raw, it
    // would make six.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"/gone/<U+202E>gnp.md", "/gone/tab<U+0009>name.md",
                                            "/gone/line<U+000A>break.md", "/gone/<h1>x</h1>.md"}));
    // The long path is cut in the middle: its start and the end of its file name both remain.
    EXPECT_TRUE(lines[4].startsWith("/gone/ddd"));
    EXPECT_TRUE(lines[4].endsWith("eee.md"));
    EXPECT_LT(lines[4].size(), 200);

    std::unique_ptr<QWidget> confirmation(MissingBookmarksAlerts::makeConfirmation(paths));
    // Shown first, so that the width measured is the one after layout.
    confirmation->show();
    EXPECT_LT(confirmation->width(), 1000);
}

TEST(MissingBookmarksAlertsTest, TheListingShowsTenResolvedPathsThenCountsTheRest)
{
    QTemporaryDir dir;
    // The temporary folder may itself be reached through a link, so the expected paths are built
    // from its resolved form.
    const QString real = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(real).mkdir("target"));
    ASSERT_TRUE(QFile::link(real + "/target", real + "/link"));

    QStringList ten;
    // The files do not exist, only the folder link does, so the listing must resolve the folder
    // even when the file is missing.
    for (int i = 0; i < 10; ++i)
        ten.append(real + QStringLiteral("/link/f%1.md").arg(i));
    const QStringList tenLines = MissingBookmarksAlerts::informativeText(ten).split('\n');
    ASSERT_EQ(tenLines.size(), 10);
    EXPECT_EQ(tenLines[0], real + "/target/f0.md");
    EXPECT_EQ(tenLines[9], real + "/target/f9.md");

    // The eleventh path gets no line of its own: ten paths and the count make eleven lines.
    const QStringList eleven = MissingBookmarksAlerts::informativeText(ten + QStringList{"/x/f10.md"}).split('\n');
    ASSERT_EQ(eleven.size(), 11);
    EXPECT_EQ(eleven.last(), "and 1 more");
    // With exactly ten there is no count, and no empty line left in its place.
    EXPECT_FALSE(MissingBookmarksAlerts::informativeText(ten).endsWith('\n'));
}

} // namespace
