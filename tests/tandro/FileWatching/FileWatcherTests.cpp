/*
 * Runs FileWatcher and its Debouncer against real files in a temporary folder and counts what they
 * report: changes, finished writes and new paths. Each test arms a watcher, changes the file the
 * way an editor, a shell or a file manager would, and waits in the event loop for the callbacks.
 * To show that something does not happen, a test waits out a quiet time longer than the watcher's
 * own delays. Loops over several cases drop the watcher before they clear the counters and files,
 * so that the cleanup is not counted in the next case.
 */
#include "tandro/FileWatching/Debouncer.h"
#include "tandro/FileWatching/FileWatcher.h"
#include "tandro/FileWatching/WatchQueue.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Viewer/ViewerStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace tandro;

namespace {

// The limit for things that must happen. The waits end as soon as their condition holds, so the
// full time is spent only by a failing test.
constexpr int kTimeoutMs = 10000;
// Long enough for a debounced report (0.2 s) and a rename settle (0.2 s) to
// arrive even on a busy machine; used to show that nothing arrives.
constexpr int kQuietMs = 1200;

// The file is closed when the function returns, so each call is a complete save: open, write,
// close. A failed open ends only this helper, not the test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void appendFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(content);
}

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Reported new paths are compared with names built on `root`, so the folder is written the
        // way pathKey() spells it.
        root = pathKey(m_dir.path());
        file = root + "/doc.md";
    }

    void watch(const QString &path, bool followRenames = true)
    {
        FileWatcher::RenameHandler rename;
        // Left empty otherwise, which tells the watcher that nobody wants to hear about moves.
        if (followRenames)
            rename = [this](const QString &newPath) { renames.append(newPath); };
        watcher = std::make_unique<FileWatcher>(
            path, 0.2, 0.2, [this] { ++changes; }, rename, [this] { ++written; });
        // Let the watcher arm itself before the test changes anything.
        QTest::qWait(300);
    }

    bool waitForChanges(int count)
    {
        return QTest::qWaitFor([&] { return changes >= count; }, kTimeoutMs);
    }

    // Declared before the watcher and so destroyed after it: the folder is not removed under a
    // running watch.
    QTemporaryDir m_dir;
    QString root;
    QString file;
    std::unique_ptr<FileWatcher> watcher;
    int changes = 0;
    int written = 0;
    QStringList renames;
};

TEST_F(FileWatcherTest, WriteIsReportedOnceAfterTheBurst)
{
    writeFile(file, "one");
    watch(file);
    // Each append opens and closes the file, so this makes a thousand separate saves with no pause
    // for the event loop.
    for (int i = 0; i < 1000; ++i)
        appendFile(file, "x");
    ASSERT_TRUE(waitForChanges(1));
    QTest::qWait(kQuietMs);
    // A burst is one report; a scheduler hiccup may split it, never a thousand.
    EXPECT_LE(changes, 2);
    EXPECT_TRUE(renames.isEmpty());
}

TEST_F(FileWatcherTest, AFileThatNeverStopsChangingIsStillReported)
{
    writeFile(file, "start\n");
    watch(file);
    // A log written every 50 ms never goes quiet for the debounce delay.
    QElapsedTimer clock;
    clock.start();
    // With 50 ms between writes the 200 ms delay never runs out, so a report can come only from
    // the longest wait allowed. At one a second, reports are due at about 1 s and 2 s, which
    // leaves 0.6 s to spare for the two expected.
    while (clock.elapsed() < 2600) {
        appendFile(file, "line\n");
        QTest::qWait(50);
    }
    EXPECT_GE(changes, 2) << "reported at least once a second while it grows";
}

TEST_F(FileWatcherTest, FileCreatedAfterTheWatchStartedIsPickedUp)
{
    watch(file);
    writeFile(file, "new");
    ASSERT_TRUE(waitForChanges(1));
    // Lets the reports about the creation run out before the counter is cleared, so the next one
    // can only come from the append.
    QTest::qWait(kQuietMs);
    changes = 0;
    appendFile(file, "more"); // the folder re-armed the file's own watch
    EXPECT_TRUE(waitForChanges(1));
}

// Saves as editors do them; after each, the watch continues on the new file.
TEST_F(FileWatcherTest, SavesThatReplaceTheFileKeepTheWatch)
{
    struct Save {
        const char *name;
        std::function<void(const QString &)> perform;
    };
    const std::vector<Save> saves = {
        {"temporary file renamed over the original",
         [](const QString &path) {
             writeFile(path + ".tmp", "saved");
             // The system call is used because QFile::rename refuses to replace an existing file.
             ASSERT_TRUE(::rename(QFile::encodeName(path + ".tmp"), QFile::encodeName(path)) == 0);
         }},
        {"original moved aside, new file written",
         [](const QString &path) {
             // For a moment this looks just like a rename by the user. Since a new file soon
             // stands under the old name, the watch must stay there and not follow the "~" file.
             ASSERT_TRUE(QFile::rename(path, path + "~"));
             writeFile(path, "saved");
             QFile::remove(path + "~");
         }},
        {"deleted and written again",
         [](const QString &path) {
             ASSERT_TRUE(QFile::remove(path));
             writeFile(path, "saved");
         }},
    };
    for (const Save &save : saves) {
        SCOPED_TRACE(save.name);
        writeFile(file, "original");
        watch(file);
        save.perform(file);
        ASSERT_TRUE(waitForChanges(1));
        // Longer than the settle delay, so a move followed by mistake would have been reported by
        // now.
        QTest::qWait(kQuietMs);
        EXPECT_TRUE(renames.isEmpty());
        changes = 0;
        // A watch left on the replaced file would not notice this write, so a report shows that
        // the new file is being watched.
        appendFile(file, "edit after the save");
        EXPECT_TRUE(waitForChanges(1));
        // Dropped first, so that writing the next case's original is not counted.
        watcher.reset();
        changes = 0;
    }
}

// A finished save is told at once as written; the change report after the
// quiet period still comes, once.
TEST_F(FileWatcherTest, FinishedSavesAreToldAsWritten)
{
    struct Save {
        const char *name;
        std::function<void(const QString &)> perform;
    };
    const std::vector<Save> saves = {
        {"written in place", [](const QString &path) { writeFile(path, "saved in place"); }},
        {"appended to", [](const QString &path) { appendFile(path, " and more"); }},
        {"temporary file renamed over the original",
         [](const QString &path) {
             writeFile(path + ".tmp", "saved");
             ASSERT_TRUE(::rename(QFile::encodeName(path + ".tmp"), QFile::encodeName(path)) == 0);
         }},
    };
    for (const Save &save : saves) {
        SCOPED_TRACE(save.name);
        writeFile(file, "original");
        watch(file);
        save.perform(file);
        // Waited for first, since it does not depend on the quiet period; the change report has to
        // follow all the same.
        EXPECT_TRUE(QTest::qWaitFor([&] { return written >= 1; }, kTimeoutMs));
        ASSERT_TRUE(waitForChanges(1));
        QTest::qWait(kQuietMs);
        EXPECT_LE(changes, 2) << "one burst, one report (a scheduler hiccup may split it)";
        watcher.reset();
        changes = 0;
        written = 0;
    }
}

TEST_F(FileWatcherTest, RenameIsFollowedWithoutAChangeReport)
{
    QDir(root).mkdir("elsewhere");
    // One target stays in the watched folder and one leaves it, so the second new name cannot be
    // learned from the file's own folder alone.
    const std::vector<QString> targets = {root + "/renamed.md", root + "/elsewhere/moved.md"};
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        writeFile(file, "text");
        watch(file);
        ASSERT_TRUE(QFile::rename(file, target));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !renames.isEmpty(); }, kTimeoutMs));
        QTest::qWait(kQuietMs);
        // Compares the whole list after the quiet time, so a second report of the same move would
        // fail too.
        EXPECT_EQ(renames, QStringList{target});
        EXPECT_EQ(changes, 0);
        appendFile(target, "later");
        EXPECT_TRUE(waitForChanges(1));
        watcher.reset();
        changes = 0;
        renames.clear();
    }
}

TEST_F(FileWatcherTest, MovingTheFolderFollowsTheFile)
{
    QDir(root).mkdir("a");
    const QString inside = root + "/a/doc.md";
    writeFile(inside, "text");
    watch(inside);
    ASSERT_TRUE(QDir(root).rename("a", "b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !renames.isEmpty(); }, kTimeoutMs));
    // Takes the last report, so it does not matter whether the watcher tells of the move once or
    // in several steps.
    EXPECT_EQ(renames.last(), root + "/b/doc.md");
}

TEST_F(FileWatcherTest, ChangeBeforeTheWatchIsArmedIsReported)
{
    writeFile(file, "read by the owner");
    // Built directly and not through watch(), whose 300 ms pause would give the watcher time to
    // arm itself.
    watcher = std::make_unique<FileWatcher>(file, 0.2, 0.2, [this] { ++changes; });
    appendFile(file, " and changed at once"); // the worker may not have armed anything yet
    EXPECT_TRUE(waitForChanges(1));
}

// Keeps the shared watch queue busy until released (at the latest when it
// goes out of scope), so a watcher built meanwhile arms only afterwards.
class QueueHold {
public:
    QueueHold()
    {
        // The posted task waits for the promise and so keeps the queue busy. The future is a
        // shared one because the lambda holding it can then be copied, which a plain future would
        // not allow.
        std::shared_future<void> until = m_release.get_future().share();
        WatchQueue::shared().post([until] { until.wait(); });
    }
    // Also runs when an assertion leaves the test early; without it the shared queue would stay
    // blocked for the tests that follow.
    ~QueueHold() { release(); }
    void release()
    {
        // A promise accepts only one value and throws at the second, so release() may be called by
        // hand and again by the destructor.
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

// On a busy machine the queue may arm a watcher well after the owner read the
// file; a move made in that time is still a move, as after the arming.
TEST_F(FileWatcherTest, AMoveBeforeTheWatchIsArmedIsTreatedAsAfterIt)
{
    struct Case {
        QString target;
        bool followRenames;
        bool followed;
    };
    QDir(root).mkpath("elsewhere");
    QDir(root).mkpath(".Trash-1000/files");
    // A move is followed only with a rename callback and a target outside the trash. In the other
    // two cases it counts as the file going away and is reported as a change.
    const std::vector<Case> cases = {
        {root + "/renamed.md", true, true},
        {root + "/elsewhere/moved.md", true, true},
        {root + "/.Trash-1000/files/doc.md", true, false},
        {root + "/renamed.md", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString() + (c.followRenames ? "" : " without a rename callback"));
        writeFile(file, "text");
        {
            // Made before the watcher and released at the end of this block, after the rename. The
            // watcher therefore arms itself when the file has already left its old name.
            QueueHold hold;
            FileWatcher::RenameHandler rename;
            if (c.followRenames)
                rename = [this](const QString &newPath) { renames.append(newPath); };
            watcher = std::make_unique<FileWatcher>(
                file, 0.2, 0.2, [this] { ++changes; }, rename);
            ASSERT_TRUE(QFile::rename(file, c.target));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !renames.isEmpty() || changes > 0; }, kTimeoutMs));
        if (c.followRenames)
            QTest::qWait(kQuietMs); // nothing else arrives
        if (c.followed) {
            EXPECT_EQ(renames, QStringList{c.target});
            EXPECT_EQ(changes, 0);
            appendFile(c.target, "later");
            EXPECT_TRUE(waitForChanges(1)) << "the watch is on the file at its new path";
        } else {
            // Without following there must be no new path, but the owner still has to hear that
            // something happened; how often is left open.
            EXPECT_TRUE(renames.isEmpty());
            EXPECT_GE(changes, 1);
        }
        watcher.reset();
        QFile::remove(c.target);
        changes = 0;
        renames.clear();
    }
}

// Asked to look again, a watch finds its file at its last name or wherever
// the file itself went, also when it had not followed the move yet or had
// taken the file for gone; a deleted or trashed file is not found.
TEST_F(FileWatcherTest, AFileTakenForGoneIsLookedForAtItsLastNameAndItsNewOne)
{
    struct Case {
        const char *name;
        std::function<void()> change; // after the watch is armed
        QString foundAt;              // empty: not found
    };
    const QString renamed = root + "/renamed.md";
    const QString trashed = root + "/.Trash-1000/files/doc.md";
    QDir(root).mkpath(".Trash-1000/files");
    const std::vector<Case> cases = {
        {"renamed, not followed yet", [&] { QFile::rename(file, renamed); }, renamed},
        {"replaced under its name",
         [&] {
             QFile::remove(file);
             writeFile(file, "new");
         },
         file},
        {"put back from the trash under another name",
         [&] {
             QFile::rename(file, trashed);
             // Long enough for the settle delay of 0.2 s to pass, so the file is put back only
             // after the watch has given it up.
             QTest::qWait(kQuietMs); // the watch takes it for gone
             QFile::rename(trashed, renamed);
         },
         renamed},
        {"deleted", [&] { QFile::remove(file); }, {}},
        {"moved into the trash", [&] { QFile::rename(file, trashed); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, "text");
        // A settle delay longer than the test: a move is only found by looking.
        const bool settles = QString(c.name).contains("trash");
        // The two cases with "trash" in their name get a settle delay of 0.2 s, the others 600 s,
        // so that only lookAgain() can find the file there. The choice hangs on the name text, so
        // rewording a case can change its delay.
        watcher = std::make_unique<FileWatcher>(
            file, 0.2, settles ? 0.2 : 600, [this] { ++changes; },
            [this](const QString &newPath) { renames.append(newPath); });
        QTest::qWait(300);
        c.change();
        // Empty until the answer comes, which keeps "not answered yet" apart from "not found".
        std::optional<bool> found;
        watcher->lookAgain([&](bool answer) { found = answer; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, kTimeoutMs));
        EXPECT_EQ(*found, !c.foundAt.isEmpty());
        if (*found) {
            // Without a reported rename the file counts as being under its old name, as when it
            // was replaced there.
            EXPECT_EQ(renames.isEmpty() ? file : renames.last(), c.foundAt);
            QTest::qWait(kQuietMs);
            changes = 0;
            appendFile(c.foundAt, "later");
            EXPECT_TRUE(waitForChanges(1)) << "the watch is on the file where it was found";
        }
        watcher.reset();
        // The file may be at any of the three paths by now; removing one that does not exist does
        // no harm.
        QFile::remove(file);
        QFile::remove(renamed);
        QFile::remove(trashed);
        changes = 0;
        renames.clear();
    }
}

// A shown file renamed back and forth hundreds of times, then written: the
// window follows it and shows the write, and never takes it for deleted
// (the file exists at every moment).
TEST_F(FileWatcherTest, ARenameStormOfTheShownFileIsNeverTakenForADeletion)
{
    for (const int paceMs : {2, 10}) {
        SCOPED_TRACE(paceMs);
        const QString names[2] = {root + "/doc0.md", root + "/doc1.md"};
        writeFile(names[0], "# Before\n");
        const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
        ViewerStore store(*defaults);
        int gone = 0;
        QObject::connect(&store, &ViewerStore::fileGone, [&] { ++gone; });
        store.openFile(names[0]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.contentState().content() == "# Before\n"; }, kTimeoutMs));
        QTest::qWait(300);

        std::atomic<bool> done = false;
        std::thread storm([&] {
            // The count is even: step 0 moves doc0 to doc1 and step 299 moves doc1 back to doc0.
            // The file therefore ends under its first name, where the last write goes.
            for (int i = 0; i < 300; ++i) {
                ::rename(QFile::encodeName(names[i % 2]).constData(),
                         QFile::encodeName(names[(i + 1) % 2]).constData());
                std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
            }
            QFile out(names[0]);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write("# After\n");
            done = true;
        });
        // The renames run in a thread of their own, so this wait can keep the event loop going and
        // the store can react between them. At 10 ms a step the pauses alone take about 3 s.
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, 60000);
        // Joined before the assertion, because leaving the test with a thread still joinable would
        // end the whole program.
        storm.join();
        ASSERT_TRUE(finished);
        EXPECT_TRUE(QTest::qWaitFor([&] { return store.contentState().content() == "# After\n"; }, kTimeoutMs));
        // Past the grace a missing file gets, and the look after it.
        QTest::qWait(2 * kQuietMs + int(ViewerStore::fileGoneGracePeriod * 1000));
        EXPECT_EQ(gone, 0);
        EXPECT_EQ(store.pendingPath(), names[0]);
        // Closed before the file is removed, so this deletion is not taken for part of the test.
        store.close();
        QFile::remove(names[0]);
    }
}

TEST_F(FileWatcherTest, MoveWithoutRenameCallbackIsAChange)
{
    writeFile(file, "text");
    watch(file, /*followRenames=*/false);
    ASSERT_TRUE(QFile::rename(file, root + "/renamed.md"));
    EXPECT_TRUE(waitForChanges(1));
}

TEST_F(FileWatcherTest, MoveIntoTheTrashIsAChange)
{
    // The test run has to set XDG_DATA_HOME. Unset, it reads as empty and the path would become
    // "/Trash/files".
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    ASSERT_TRUE(QDir().mkpath(trash));
    const QString trashed = pathKey(trash) + "/doc.md";
    // A file left from an earlier run would make the rename below fail, since QFile::rename does
    // not overwrite.
    QFile::remove(trashed);
    writeFile(file, "text");
    watch(file);
    ASSERT_TRUE(QFile::rename(file, trashed));
    EXPECT_TRUE(waitForChanges(1));
    QTest::qWait(kQuietMs);
    EXPECT_TRUE(renames.isEmpty());
}

TEST_F(FileWatcherTest, TrashFoldersAreRecognised)
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // Only the path text is judged, so none of these files has to exist. A folder simply called
    // Trash does not count, nor does a name with ".Trash-" in its middle.
    const std::vector<std::pair<QString, bool>> cases = {
        {dataHome + "/Trash/files/doc.md", true},
        {"/media/usb/.Trash-1000/files/doc.md", true},
        {"/media/usb/.Trash/1000/files/doc.md", true},
        {"/Volumes/x/.Trashes/501/doc.md", true},
        {"/home/u/project/doc.md", false},
        {"/home/u/Trash/doc.md", false},
        {"/home/u/notes.Trash-list/doc.md", false},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(FileWatcher::isInTrash(path), expected) << path.toStdString();
}

TEST_F(FileWatcherTest, BadChangesAreReportedWithoutHarm)
{
    struct Case {
        const char *name;
        std::function<void(const QString &root, const QString &file)> perform;
    };
    const std::vector<Case> cases = {
        {"deleted", [](const QString &, const QString &path) { QFile::remove(path); }},
        {"replaced by a folder",
         [](const QString &, const QString &path) {
             // The name exists again at once, but as a folder, so finding something at the path is
             // not enough to call the file unchanged.
             QFile::remove(path);
             QDir().mkdir(path);
         }},
        {"permissions taken away", [](const QString &, const QString &path) { ::chmod(QFile::encodeName(path), 0); }},
        {"watched folder deleted",
         [](const QString &folder, const QString &) { QDir(folder + "/sub").removeRecursively(); }},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Made anew for each case, because a case may have deleted the folder or left a folder in
        // the file's place.
        QDir(root).mkdir("sub");
        const QString path = root + "/sub/doc.md";
        writeFile(path, "text");
        watch(path);
        each.perform(root, path);
        EXPECT_TRUE(waitForChanges(1));
        watcher.reset();
        changes = 0;
        // Removing a file needs rights on its folder and not on the file, so the one without
        // permissions goes as well.
        QDir(root + "/sub").removeRecursively();
    }
}

TEST_F(FileWatcherTest, ChangeThroughASymlinkedTargetIsReported)
{
    writeFile(file, "target");
    const QString link = root + "/link.md";
    ASSERT_TRUE(QFile::link(file, link));
    watch(link);
    // Writes to the target; the link and its own folder entry stay as they are, so watching the
    // link alone would miss this.
    appendFile(file, " changed");
    EXPECT_TRUE(waitForChanges(1));
}

TEST_F(FileWatcherTest, NothingIsReportedAfterStop)
{
    writeFile(file, "text");
    watch(file);
    appendFile(file, "pending in the debouncer");
    // Shorter than the 200 ms delay, so the change may have been noticed but its report is still
    // waiting when stop() is called.
    QTest::qWait(50);
    watcher->stop();
    appendFile(file, "after stop");
    QTest::qWait(kQuietMs);
    EXPECT_EQ(changes, 0);
}

TEST_F(FileWatcherTest, StopFromInsideTheCallbackReturns)
{
    writeFile(file, "text");
    watcher = std::make_unique<FileWatcher>(file, 0.2, 0.2, [this] {
        ++changes;
        watcher->stop();
        // Comes last in the callback: the watcher holds this function, so nothing in it should be
        // used once the watcher is gone.
        watcher.reset();
    });
    QTest::qWait(300);
    appendFile(file, "x");
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_EQ(watcher, nullptr);
}

TEST_F(FileWatcherTest, QueueCallbacksCanStopTheirOwnWatcher)
{
    writeFile(file, "text");
    std::atomic<int> calls = 0;
    // The callback is written before the watcher exists, so it reaches it through this pointer,
    // which is set before the test writes to the file.
    FileWatcher *self = nullptr;
    auto queued = std::make_unique<FileWatcher>(FileWatcher::OnWatchQueue{}, file, 0.2, 0.2, [&] {
        ++calls;
        self->stop(); // on the watch queue's thread: must not wait for itself
    });
    self = queued.get();
    QTest::qWait(300);
    appendFile(file, "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.load() >= 1; }, kTimeoutMs));
    appendFile(file, "y");
    QTest::qWait(kQuietMs);
    // The second write must add nothing, since the first report already stopped the watch.
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(FileWatcherTest, DefaultFactoryReportsChanges)
{
    writeFile(file, "text");
    const std::unique_ptr<FileWatching> watching = defaultFileWatcherFactory()(file, [this] { ++changes; });
    QTest::qWait(300);
    appendFile(file, "x");
    EXPECT_TRUE(waitForChanges(1));
    watching->stop();
}

TEST(DebouncerTest, BurstRunsOnceAndCancelWins)
{
    Debouncer debouncer(0.1, WatchQueue::shared());
    std::atomic<int> runs = 0;
    for (int i = 0; i < 20; ++i)
        debouncer.schedule([&] { ++runs; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.load() == 1; }, kTimeoutMs));
    // Adds 100, so a run that escaped the cancel would give 101 and could not be mistaken for a
    // repeated burst run.
    debouncer.schedule([&] { runs += 100; });
    debouncer.cancel();
    QTest::qWait(500);
    EXPECT_EQ(runs.load(), 1);
}

TEST(DebouncerTest, EndlessBurstRunsAfterTheMaximumWait)
{
    // The third argument is the longest a burst may hold back a run, here 0.3 s against a delay of
    // 0.1 s.
    Debouncer debouncer(0.1, WatchQueue::shared(), 0.3);
    std::atomic<int> runs = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) {
        debouncer.schedule([&] { ++runs; });
        QTest::qWait(20);
    }
    // Scheduling every 20 ms never lets the 0.1 s delay run out, so runs are due at about 0.3, 0.6
    // and 0.9 s. Three are expected, and the limits of 2 and 5 leave room for a slow machine.
    EXPECT_GE(runs.load(), 2);
    EXPECT_LE(runs.load(), 5) << "still a debounce, not a run per schedule";
}

} // namespace
