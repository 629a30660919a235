/*
 * Tests BookmarkManagerModel without its view: how its snapshot follows the store, when its
 * signals fire, and how dropped paths turn into bookmarks or rejections. A change made in the
 * store reaches model.library() through reload() or, once the event loop runs, by itself; the
 * tests use both ways. Drops finish asynchronously and are awaited through their future. The value
 * types the model hands out, such as rows, prompts and drop outcomes, are compared on their own.
 */
#include "tests/tandro/Bookmarks/BookmarkFixture.h"

#include "TandroKit/Loading/FileReading.h"
#include "tandro/Bookmarks/BookmarkManagerPrompt.h"
#include "tandro/Bookmarks/BookmarkRow.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace tandro;
using namespace tandro::test;

namespace {

using Rejection = BookmarkDropOutcome::Rejection;

class BookmarkManagerModelTest : public BookmarkFixture {
protected:
    // Runs the event loop while waiting, so that work posted to this thread can still be done;
    // blocking on the future would hold it up. A timeout fails the test but leaves only this
    // helper, and the caller goes on.
    void waitFor(QFuture<void> future)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
    }

    // Constructed after the fixture's members and destroyed before them, so the store and the host
    // outlive it.
    BookmarkManagerModel model{store, &host, std::make_shared<DefaultFileReader>()};
};

TEST_F(BookmarkManagerModelTest, ReloadingAnUnchangedStoreNotifiesNobody)
{
    store.add(touch("a.md"));
    QSignalSpy changed(&model, &BookmarkManagerModel::libraryChanged);
    model.reload();
    model.reload();
    // The first reload brings in a.md and counts; the second finds an equal library and does not.
    EXPECT_EQ(changed.count(), 1);
    store.setFolderExpanded(true, {}); // no such folder: nothing changes
    model.reload();
    EXPECT_EQ(changed.count(), 1);
    store.createFolder("Work", {});
    model.reload();
    EXPECT_EQ(changed.count(), 2);
}

// An open manager shows a bookmark added meanwhile, through the shared store
// (a command-line request) or by another process writing the defaults file.
TEST_F(BookmarkManagerModelTest, TheSnapshotFollowsTheStoresChanges)
{
    ASSERT_TRUE(QDir().mkpath(path("defaults")));
    const QString file = path("defaults/com.quorvi.tandro.json");
    // A store on a file instead of the fixture's in-memory one, since a second writer needs
    // something to share.
    auto appDefaults = UserDefaults::makeWithFile(file);
    BookmarkStore appStore(*appDefaults);
    BookmarkManagerModel manager(appStore, &host, std::make_shared<DefaultFileReader>());
    manager.reload();
    EXPECT_TRUE(manager.library().entries().isEmpty());

    // No reload() from here on: the manager has to notice both additions itself while qWaitFor
    // runs the event loop.
    ASSERT_TRUE(appStore.add(touch("a.md")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return names(manager.library().entries()) == QStringList{"a.md"}; }, 5000));

    // A separate UserDefaults on the same file plays the other process; it shares no object with
    // appStore.
    auto otherDefaults = UserDefaults::makeWithFile(file);
    ASSERT_TRUE(BookmarkStore(*otherDefaults).add(touch("b.md")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return names(manager.library().entries()) == (QStringList{"a.md", "b.md"});
        },
        5000))
        << names(manager.library().entries()).join(',').toStdString();
}

TEST_F(BookmarkManagerModelTest, AnEqualDropOutcomeNotifiesNobody)
{
    QSignalSpy changed(&model, &BookmarkManagerModel::lastDropChanged);
    const BookmarkDropOutcome outcome{{}, {{path("x.md"), Rejection::missing}}};
    model.setLastDrop(outcome);
    // Built anew, so the comparison has to be by value.
    model.setLastDrop(BookmarkDropOutcome{{}, {{path("x.md"), Rejection::missing}}});
    EXPECT_EQ(changed.count(), 1);
    model.setLastDrop(BookmarkDropOutcome{});
    EXPECT_EQ(changed.count(), 2);
}

TEST(BookmarkRowTest, AFolderAndABookmarkOfTheSameTextAreTwoRows)
{
    const BookmarkRow folder = BookmarkRow::folder({"/tmp/a.md"});
    const BookmarkRow bookmark = BookmarkRow::bookmark("/tmp/a.md");
    EXPECT_NE(folder, bookmark);
    // The third row equals the first, so three rows give a set of 2. This needs the hash to agree
    // with the comparison.
    EXPECT_EQ(QSet<BookmarkRow>({folder, bookmark, BookmarkRow::folder({"/tmp/a.md"})}).size(), 2);
    EXPECT_NE(BookmarkRow::folder({"a", "b"}), BookmarkRow::folder({"a"}));
}

TEST(BookmarkManagerPromptTest, PromptsAreEqualByCaseAndPayload)
{
    const BookmarkEntry entry{"/tmp/a.md", QString("A"), {"Work"}};
    EXPECT_EQ(BookmarkManagerPrompt::alias(entry), BookmarkManagerPrompt::alias(BookmarkEntry(entry)));
    // The same path and folder without the alias is another payload: the whole entry counts, not
    // just its path.
    EXPECT_NE(BookmarkManagerPrompt::alias(entry), BookmarkManagerPrompt::alias({"/tmp/a.md", {}, {"Work"}}));
    EXPECT_NE(BookmarkManagerPrompt::newFolder({"Work"}), BookmarkManagerPrompt::renameFolder({"Work"}));
    EXPECT_EQ(BookmarkManagerPrompt::newFolder({}), BookmarkManagerPrompt::newFolder({}));
}

TEST_F(BookmarkManagerModelTest, TheDropDecisionSkipsRejectsAndAddsInDropOrder)
{
    const QString known = touch("known.md");
    store.add(known);
    const QString fresh = touch("fresh.md");
    const QString code = touch("tool.py");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // Any regular file may be bookmarked, as with the command-line tool,
    // whether or not it can be shown; a FIFO never, whatever its name.
    const QString archive = touch("archive.zip");
    const QString fifo = path("pipe.md");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fresh, path("link.md")));
    // The link itself exists but its target does not, which is to count as missing.
    ASSERT_TRUE(QFile::link(path("gone.md"), path("dangling.md")));

    // Of these eleven paths three are added and four rejected. The other four vanish silently:
    // known.md, link.md, the second fresh.md and the second missing.md.
    const QStringList dropped{fresh,   path("folder"), known, path("link.md"),     path("missing.md"), fifo,
                              archive, code,           fresh, path("dangling.md"), path("missing.md")};
    const BookmarkDropOutcome outcome =
        BookmarkManagerModel::dropDecision(dropped, store.library(), DefaultFileReader());

    // The link and the second copy resolve to a file already taken; the
    // bookmarked file leaves no trace; a second missing copy is not repeated.
    EXPECT_EQ(outcome.added, QStringList({fresh, archive, code}));
    // In the order of the drop, which the feedback text below repeats.
    const QList<BookmarkDropOutcome::Rejected> rejected{{path("folder"), Rejection::folder},
                                                        {path("missing.md"), Rejection::missing},
                                                        {fifo, Rejection::unsupported},
                                                        {path("dangling.md"), Rejection::missing}};
    EXPECT_EQ(outcome.rejected, rejected);
    EXPECT_EQ(outcome.feedback().value_or(QString()),
              "Not added (4): folder (a folder), missing.md (not found), pipe.md (not a regular file), "
              "dangling.md (not found)");
}

TEST(BookmarkDropOutcomeTest, FeedbackOnlyWhenSomethingWasRefused)
{
    EXPECT_FALSE(BookmarkDropOutcome{}.feedback());
    // The extra parentheses keep the commas in the braces from splitting the macro's argument.
    EXPECT_FALSE((BookmarkDropOutcome{{"/a.md"}, {}}.feedback()));
    const BookmarkDropOutcome two{{}, {{"/x/a.fifo", Rejection::unsupported}, {"/x/b", Rejection::folder}}};
    EXPECT_EQ(two.feedback().value_or(QString()), "Not added (2): a.fifo (not a regular file), b (a folder)");
}

TEST_F(BookmarkManagerModelTest, DroppedFilesAreAddedToTheFolderAndReportedOnce)
{
    store.createFolder("Work", {});
    model.reload();
    QSignalSpy changes(&model, &BookmarkManagerModel::bookmarksChanged);
    waitFor(model.addDropped({touch("a.md"), touch("b.md")}, {"Work"}));
    // Read without a reload(): the snapshot is already up to date when the future finishes.
    EXPECT_EQ(names(model.library().children({"Work"}).entries), QStringList({"a.md", "b.md"}));
    // Two files in one drop make one signal, not two.
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(model.lastDrop());
    // An outcome is kept even when nothing was refused; it just has no text to show.
    EXPECT_FALSE(model.lastDrop()->feedback());
}

TEST_F(BookmarkManagerModelTest, RefusedFilesChangeNothingButTheFeedback)
{
    QSignalSpy changes(&model, &BookmarkManagerModel::bookmarksChanged);
    waitFor(model.addDropped({path("missing.md")}, {}));
    EXPECT_EQ(changes.count(), 0);
    // Asks the store itself, so that a stale snapshot cannot hide an addition.
    EXPECT_TRUE(store.library().entries().isEmpty());
    ASSERT_TRUE(model.lastDrop());
    EXPECT_TRUE(model.lastDrop()->feedback());

    // Dropping only what is bookmarked already leaves an empty outcome: the
    // old feedback line goes.
    const QString a = touch("a.md");
    store.add(a);
    waitFor(model.addDropped({a}, {}));
    ASSERT_TRUE(model.lastDrop());
    EXPECT_EQ(*model.lastDrop(), BookmarkDropOutcome{});
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(BookmarkManagerModelTest, OpeningGoesToTheHost)
{
    // The file was never created: the path is passed on to the host whether or not it exists.
    model.open(path("a.md"));
    EXPECT_EQ(host.opened, QStringList({path("a.md")}));
}

} // namespace
