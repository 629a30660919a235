/*
 * Checks ViewerStore from opening a file to closing it: which load wins, when a reload counts as
 * new content, how a vanished file is given time to return, how renames are followed and how more
 * text is read in chunks. Most tests run over fakes, so a watcher report starts a load, the test
 * answers that load, and only then is the store's state looked at. The manual clock moves the
 * grace period along without waiting. The last test runs the same path over real files, where it
 * has to wait for the event loop.
 */
#include "tandro/Viewer/ViewerStore.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"

#include "tests/tandro/Viewer/ViewerFakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace tandro;
using P = ViewerLoadPipeline;

namespace {

// Answers existence from a set the test controls.
class FakeFileReader final : public FileReading {
public:
    bool fileExists(const QString &path) const override { return existing.count(path) > 0; }
    bool directoryExists(const QString &) const override { return false; }
    bool regularFileExists(const QString &path) const override { return fileExists(path); }
    std::optional<QString> readText(const QString &) const override { return std::nullopt; }
    std::optional<QByteArray> readData(const QString &) const override { return std::nullopt; }
    std::optional<QDateTime> modificationDate(const QString &) const override { return std::nullopt; }
    std::optional<qint64> fileSize(const QString &) const override { return std::nullopt; }

    std::set<QString> existing;
};

// Counts the store's signals, so a test can tell that something was announced, and how often, and
// not just that the state looks right. The store is declared after the fakes it uses and is
// therefore destroyed before them.
class ViewerStoreTest : public ::testing::Test {
protected:
    ViewerStoreTest()
    {
        makeStore();
        QObject::connect(store.get(), &ViewerStore::contentReloaded, [this] { ++reloads; });
        QObject::connect(store.get(), &ViewerStore::fileGone, [this] { ++gone; });
        QObject::connect(store.get(), &ViewerStore::fileRenamed, [this](const QString &from, const QString &to) {
            renames.append({from, to});
        });
    }

    // Builds a fresh store over the same fakes. The signal connections belong to the store made in
    // the constructor, so after a second call reloads, gone and renames no longer follow. The
    // loader's and the watcher factory's lists go on growing and do not start again at 0.
    void makeStore()
    {
        ViewerStore::Environment environment;
        environment.watcherFactory = watchers.factory();
        environment.fileReader = reader;
        environment.clock = clock;
        environment.loadStarter = loader.starter();
        store = std::make_unique<ViewerStore>(*defaults, environment);
    }

    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    test::FakeWatcherFactory watchers;
    std::shared_ptr<FakeFileReader> reader = std::make_shared<FakeFileReader>();
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    test::FakeLoader loader;
    std::unique_ptr<ViewerStore> store;
    int reloads = 0;
    int gone = 0;
    QList<QPair<QString, QString>> renames;
};

TEST_F(ViewerStoreTest, OpenLoadsTheFileAndWatchesIt)
{
    store->openFile("/docs/a.md");
    ASSERT_EQ(loader.requests.size(), 1u);
    EXPECT_EQ(loader.requests[0].inputs.url, "/docs/a.md");
    EXPECT_EQ(loader.requests[0].inputs.fileType, FileType::plain(FileType::Kind::markdown));
    EXPECT_TRUE(loader.requests[0].inputs.isReadablePDF);
    ASSERT_EQ(watchers.made.size(), 1u);
    EXPECT_EQ(watchers.made[0].path, "/docs/a.md");
    EXPECT_DOUBLE_EQ(watchers.made[0].debounceDelay, 0.2);
    EXPECT_TRUE(store->contentState().isLoading());

    // Until this answer the store has only a pending file. Content, path and the contentReloaded
    // signal arrive together with the outcome.
    loader.completeLast(test::wholeText("# Title", 1));
    EXPECT_FALSE(store->contentState().isLoading());
    EXPECT_EQ(store->contentState().content(), "# Title");
    EXPECT_EQ(store->contentState().filePath(), "/docs/a.md");
    EXPECT_EQ(reloads, 1);
}

TEST_F(ViewerStoreTest, OnlyTheNewestLoadIsAppliedWhateverTheOrder)
{
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "newest finishes first" : "oldest finishes first");
        store->openFile("/docs/a.md");
        // The request made by openFile sits at first - 1, and the two change reports add first and
        // first + 1. In the first round these are 0, 1 and 2; in the second, since the loader
        // keeps old requests, 3, 4 and 5.
        const size_t first = loader.requests.size();
        watchers.made.back().onChange();
        watchers.made.back().onChange();
        ASSERT_EQ(loader.requests.size(), first + 2);
        if (newestFirst) {
            loader.complete(first + 1, test::wholeText("newest", 3));
            EXPECT_FALSE(store->contentState().isLoading());
            // These two answers come after the newest one and must leave no trace, neither in the
            // content nor in the loading flag.
            loader.complete(first, test::wholeText("older", 2));
            loader.complete(first - 1, test::wholeText("oldest", 1));
        } else {
            loader.complete(first - 1, test::wholeText("oldest", 1));
            loader.complete(first, test::wholeText("older", 2));
            EXPECT_TRUE(store->contentState().isLoading()) << "a newer load still owns the flag";
            EXPECT_EQ(store->contentState().content(), QString());
            loader.complete(first + 1, test::wholeText("newest", 3));
        }
        EXPECT_EQ(store->contentState().content(), "newest");
        EXPECT_FALSE(store->contentState().isLoading());
        // The old store is destroyed before its successor is made, so the second round starts with
        // empty content and no load in flight.
        store = nullptr;
        makeStore();
    }
}

TEST_F(ViewerStoreTest, UnchangedReloadDoesNothingUnlessForced)
{
    store->openFile("/docs/a.md");
    loader.completeLast(test::wholeText("same", 7));
    const qint64 revision = store->contentState().contentRevision();

    // A change report asks for an unforced load, so the same hash leaves the revision alone and
    // contentReloaded is not sent. The forced load below brings in the very same text and counts
    // as new.
    watchers.made[0].onChange();
    loader.completeLast(test::wholeText("same", 7));
    EXPECT_EQ(store->contentState().contentRevision(), revision);
    EXPECT_EQ(reloads, 1);

    store->loadContent(/*forceRefresh=*/true);
    loader.completeLast(test::wholeText("same", 7));
    EXPECT_EQ(store->contentState().contentRevision(), revision + 1);
    EXPECT_EQ(reloads, 2);
}

TEST_F(ViewerStoreTest, MissingFileClosesAfterTheGraceUnlessItComesBack)
{
    store->openFile("/docs/a.md");
    loader.completeLast(test::wholeText("text", 1));

    // Deleted: the previous content stays while the grace runs.
    watchers.made[0].onChange();
    loader.completeLast(P::MissingFile{});
    EXPECT_EQ(store->contentState().content(), "text");
    EXPECT_FALSE(store->contentState().isLoading());
    // The grace outlasts 0.9 seconds and has run out by 1.0, as the later steps show. Stopping
    // just short of it proves that the file is not given up at the first miss.
    clock->advance(0.9);
    EXPECT_EQ(gone, 0);

    // Restored with other content within the grace: applied, the watchdog ends.
    watchers.made[0].onChange();
    loader.completeLast(test::wholeText("restored", 2));
    // Far beyond the grace that began with the miss, so a watchdog still running would have shown
    // itself.
    clock->advance(5);
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(store->contentState().content(), "restored");

    // Restored with the same content: nothing is applied, but the file exists.
    watchers.made[0].onChange();
    loader.completeLast(P::MissingFile{});
    // The reader must know the file again before the clock moves: the load that follows brings an
    // unchanged hash, so the content alone does not show that the file is back.
    reader->existing.insert("/docs/a.md");
    watchers.made[0].onChange();
    loader.completeLast(test::wholeText("restored", 2));
    clock->advance(1.0);
    EXPECT_EQ(gone, 0);

    // Gone for good: missing at its name, and the watch does not find it either.
    reader->existing.clear();
    watchers.made[0].onChange();
    loader.completeLast(P::MissingFile{});
    clock->advance(1.0);
    EXPECT_EQ(gone, 0);
    // One look in total, so the two earlier rounds, in which the file came back, did not ask the
    // watch at all. The end of the grace only asks the question; fileGone waits for the answer.
    ASSERT_EQ(watchers.made[0].looks->size(), 1u);
    watchers.made[0].looks->back()(false);
    EXPECT_EQ(gone, 1);
}

// A file missing at its name when the grace ends may only have moved: the
// watch looks for it before the window closes, and an answer that a newer
// load overtook decides nothing.
TEST_F(ViewerStoreTest, AFileMissingAtItsNameIsLookedForAgainBeforeItsWindowCloses)
{
    store->openFile("/docs/a.md");
    loader.completeLast(test::wholeText("text", 1));
    // Refers to the list behind the shared pointer, not to the Made entry, so it stays valid and
    // shows new looks as they are added.
    auto &looks = *watchers.made[0].looks;

    watchers.made[0].onChange();
    loader.completeLast(P::MissingFile{});
    clock->advance(1.0);
    ASSERT_EQ(looks.size(), 1u);
    // Found at a new name: the watch reports the move, and the window stays.
    watchers.made[0].onRename("/docs/b.md");
    looks[0](true);
    EXPECT_EQ(store->pendingPath(), "/docs/b.md");
    loader.completeLast(test::wholeText("text", 1));

    watchers.made[0].onChange();
    loader.completeLast(P::MissingFile{});
    clock->advance(1.0);
    ASSERT_EQ(looks.size(), 2u);
    // This report starts a load and its miss starts a new grace, while the second look is still
    // unanswered. That leaves looks[1] belonging to a round that is over, and its false must not
    // close the window.
    watchers.made[0].onChange(); // a newer load misses it too: a grace of its own
    loader.completeLast(P::MissingFile{});
    looks[1](false);
    EXPECT_EQ(gone, 0) << "an answer for an earlier round";
    clock->advance(1.0);
    ASSERT_EQ(looks.size(), 3u);
    // The third look belongs to the current round, so the same answer that was ignored a moment
    // ago now decides.
    looks[2](false);
    EXPECT_EQ(gone, 1);
}

// The path, the file type and the next load all change on the report itself, before any content
// has arrived. The type is taken from the new name, so a Markdown file renamed to b.csv is treated
// as CSV from here on.
TEST_F(ViewerStoreTest, RenameFollowsTheFileAndReloadsIt)
{
    store->openFile("/docs/a.md");
    loader.completeLast(test::wholeText("text", 1));
    watchers.made[0].onRename("/elsewhere/b.csv");
    EXPECT_EQ(store->pendingPath(), "/elsewhere/b.csv");
    EXPECT_EQ(store->pendingFileType().kind(), FileType::Kind::csv);
    EXPECT_EQ(loader.requests.back().inputs.url, "/elsewhere/b.csv");
    EXPECT_EQ(renames, (QList<QPair<QString, QString>>{{"/docs/a.md", "/elsewhere/b.csv"}}));
    EXPECT_EQ(watchers.made.size(), 1u) << "the watcher moved itself";
    EXPECT_FALSE(*watchers.made[0].stopped);
}

// A finished save is passed on at once, naming the shown file (after a
// rename, its new path); the reload waits for the change report.
TEST_F(ViewerStoreTest, AFinishedSaveIsToldAtOnce)
{
    QStringList written;
    QObject::connect(store.get(), &ViewerStore::fileWritten, [&](const QString &path) { written << path; });
    store->openFile("/docs/a.md");
    loader.completeLast(test::wholeText("text", 1));
    // Remembered so that the check below can show that a save alone starts no load.
    const size_t loads = loader.requests.size();
    watchers.made[0].onWritten();
    EXPECT_EQ(written, QStringList{"/docs/a.md"});
    EXPECT_EQ(loader.requests.size(), loads);
    watchers.made[0].onRename("/elsewhere/b.md");
    // The load for the new path is still unanswered at this point, so the name passed on is the
    // pending one and not that of the content last applied.
    watchers.made[0].onWritten();
    EXPECT_EQ(written.last(), "/elsewhere/b.md");
    store->close();
    watchers.made[0].onWritten();
    // The two entries are from before and after the rename; the report after close() adds none.
    EXPECT_EQ(written.size(), 2);
}

TEST_F(ViewerStoreTest, ReopenStopsTheOldWatchResetsTheDiffAndCancelsTheWatchdog)
{
    store->openFile("/docs/a.md");
    // Even a first load that finds no file starts the grace, so there is a watchdog for the second
    // openFile to cancel.
    loader.completeLast(P::MissingFile{});
    store->setDiffContent(ViewerDiffContent::diff("@@"));
    store->setZoom(1.5);

    store->openFile("/docs/b.md");
    EXPECT_TRUE(*watchers.made[0].stopped);
    EXPECT_EQ(watchers.made.size(), 2u);
    EXPECT_EQ(store->diffContent(), ViewerDiffContent::unavailable());
    EXPECT_DOUBLE_EQ(store->zoom(), 1.5) << "the presenter adjusts the rest";
    EXPECT_FALSE(store->isFileGonePending());
    // Longer than the grace of a.md. A watchdog left over from it would report the new file as
    // gone.
    clock->advance(2);
    EXPECT_EQ(gone, 0);

    // A late report of the replaced watcher reloads what the store shows now.
    watchers.made[0].onChange();
    EXPECT_EQ(loader.requests.back().inputs.url, "/docs/b.md");
}

// After close() neither a late answer nor a late report may bring the store back to life. Content
// stays empty, the revision stays 0, and a change report does not even start a load.
TEST_F(ViewerStoreTest, CloseDropsTheLoadInFlightAndLateReports)
{
    store->openFile("/docs/a.md");
    const size_t requests = loader.requests.size();
    store->close();
    EXPECT_FALSE(store->contentState().isLoading());
    EXPECT_TRUE(*watchers.made[0].stopped);
    EXPECT_EQ(store->fileWatcher(), nullptr);
    loader.completeLast(test::wholeText("late", 1));
    EXPECT_EQ(store->contentState().content(), QString());
    EXPECT_EQ(store->contentState().contentRevision(), 0);

    watchers.made[0].onChange();
    EXPECT_EQ(loader.requests.size(), requests);
    EXPECT_FALSE(store->contentState().isLoading());
}

// Opens a file as streamed text, so the store holds the first lines "1\n2\n" and a reader for the
// rest. Reads on that reader block until a chunk is pushed, and the tests go on calling while they
// do, so the reads run off the test's thread.
class ChunkTest : public ViewerStoreTest {
protected:
    void openStreamed()
    {
        store->openFile("/logs/big.log");
        loader.completeLast(P::StreamedText{chunks, 1, "1\n2\n", false});
    }

    // Waits by running the event loop, which lets the store finish its work on this thread;
    // blocking on the future here could keep it from ever finishing. A future that ends without a
    // result and one that holds nullopt both come back as nullopt, since to the tests both mean
    // that no chunk was delivered.
    std::optional<LoadMoreLinesResult> await(QFuture<std::optional<LoadMoreLinesResult>> future)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
        // The result count is checked first because a future can finish without a value, and
        // result() needs one.
        return future.isValid() && future.resultCount() > 0 ? future.result() : std::nullopt;
    }

    std::shared_ptr<test::FakeChunkReader> chunks = std::make_shared<test::FakeChunkReader>();
};

TEST_F(ChunkTest, MoreLinesAreAppendedUntilTheEnd)
{
    openStreamed();
    const qint64 revision = store->contentState().contentRevision();
    // Pushed before the request, so the read finds it waiting. The result then describes the state
    // after the append: two lines plus "3\n" make 3, at the next revision.
    chunks->push(TextChunk{"3\n", false});
    const auto first = await(store->loadMoreLines());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chunk, "3\n");
    EXPECT_TRUE(first->isTruncated);
    EXPECT_EQ(first->displayedLineCount, 3);
    EXPECT_EQ(first->contentRevision, revision + 1);
    EXPECT_FALSE(first->failed);

    chunks->push(TextChunk{"4", true});
    const auto last = await(store->loadMoreLines());
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->isTruncated);
    EXPECT_EQ(store->contentState().content(), "1\n2\n3\n4");
    // No chunk is queued for this call. It must be answered without touching the reader, since a
    // read would block and run into the time limit.
    EXPECT_FALSE(await(store->loadMoreLines())) << "nothing more to read";
}

TEST_F(ChunkTest, ConcurrentRequestsReadInOrder)
{
    openStreamed();
    // Both requests are made while the queue is empty, so the second arrives with the first still
    // unanswered. The chunks must go to a and b in the order of the calls, or the text would be
    // joined out of order.
    auto a = store->loadMoreLines();
    auto b = store->loadMoreLines();
    chunks->push(TextChunk{"3\n", false});
    chunks->push(TextChunk{"4\n", false});
    EXPECT_EQ(await(a)->chunk, "3\n");
    EXPECT_EQ(await(b)->chunk, "4\n");
    EXPECT_EQ(store->contentState().content(), "1\n2\n3\n4\n");
}

TEST_F(ChunkTest, FailedReadIsReportedOnceAndDropsTheReader)
{
    openStreamed();
    // A nullopt from the reader means a failed read, as opposed to a last chunk, which is a value
    // with its flag set to true.
    chunks->push(std::nullopt);
    // The failure is a result of its own, with failed set and an empty chunk. The next request
    // gives no result at all, because the reader has been dropped.
    const auto failed = await(store->loadMoreLines());
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->failed);
    EXPECT_TRUE(failed->chunk.isEmpty());
    EXPECT_TRUE(store->contentState().loadFailed());
    EXPECT_FALSE(await(store->loadMoreLines()));
}

// An exception from a reader ends up as the same failed result as a nullopt. The second request
// shows that the throw did not block those behind it: its future still finishes.
TEST_F(ChunkTest, AReaderThatThrowsCountsAsAFailedReadAndLaterRequestsAreAnswered)
{
    struct ThrowingReader final : ChunkedTextReading {
        std::optional<TextChunk> nextChunk() override { throw std::runtime_error("device gone"); }
    };
    store->openFile("/logs/big.log");
    loader.completeLast(P::StreamedText{std::make_shared<ThrowingReader>(), 1, "1\n2\n", false});
    const auto failed = await(store->loadMoreLines());
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->failed);
    EXPECT_TRUE(store->contentState().loadFailed());
    auto next = store->loadMoreLines();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.isFinished(); }, 5000)) << "the store stays ready for requests";
}

TEST_F(ChunkTest, ChunkArrivingAfterAReloadIsDropped)
{
    openStreamed();
    auto pending = store->loadMoreLines();
    // Waits until the read has begun on the old reader. Otherwise the reload could come first, and
    // the test would not cover a chunk that arrives too late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chunks->reads() == 1; }, 10000));
    watchers.made[0].onChange();
    loader.completeLast(P::StreamedText{std::make_shared<test::FakeChunkReader>(), 2, "new\n", false});
    // Lets the blocked read return after its text has been replaced. Appending it would give
    // "new\nstale\n", a mix of two versions of the file.
    chunks->push(TextChunk{"stale\n", false});
    EXPECT_FALSE(await(pending));
    EXPECT_EQ(store->contentState().content(), "new\n");
}

// Source code asked for as rendered is shown as source, because it has no rendered form of its
// own. When the content is rejected there is no code to show, so the mode stays as it was set and
// showsCodeContent is false.
TEST_F(ViewerStoreTest, EffectiveModeShowsCodeAsSource)
{
    struct Case {
        const char *path;
        ViewerDisplayMode mode;
        std::optional<RejectReason> reject;
        ViewerDisplayMode effective;
        bool code;
    };
    using M = ViewerDisplayMode;
    const Case cases[] = {
        {"/src/main.py", M::rendered, std::nullopt, M::source, true},
        {"/src/main.py", M::rendered, RejectReason::tooLarge, M::rendered, false},
        {"/docs/a.md", M::rendered, std::nullopt, M::rendered, false},
        {"/docs/a.md", M::source, std::nullopt, M::source, true},
        {"/docs/a.md", M::diff, RejectReason::containsNulBytes, M::diff, false},
        {"/docs/a.md", M::renderedDiff, std::nullopt, M::renderedDiff, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.path);
        store->openFile(each.path);
        // The hash is left out, so the load is applied in every row. With one fixed hash the
        // rejected a.md row would count as unchanged, since a reject reason alone is no change.
        P::WholeText whole;
        whole.text = "x";
        whole.rejectReason = each.reject;
        loader.completeLast(whole);
        store->setDisplayMode(each.mode);
        EXPECT_EQ(store->showsCodeContent(), each.code);
        EXPECT_EQ(store->effectiveDisplayMode(), each.effective);
    }
}

TEST_F(ViewerStoreTest, ObservedValuesNotifyOnlyOnChange)
{
    test::SignalRecorder recorder(store.get());
    // These calls set the values a new store already has, so they also pin down the defaults: zoom
    // 1.0, rendered mode, parentBranch, no diff, no rotation, scroll position 0 and no line to
    // reveal.
    store->setZoom(1.0);
    store->setDisplayMode(ViewerDisplayMode::rendered);
    store->setComparisonTarget(GitComparisonTarget::parentBranch);
    store->setDiffContent(ViewerDiffContent::unavailable());
    store->setPdfRotation(0);
    store->setScrollPositionToRestore(0);
    store->setRevealLineRequest(std::nullopt);
    EXPECT_EQ(recorder.emitted(), QStringList());
    store->setZoom(1.25);
    store->setComparisonTarget(GitComparisonTarget::head);
    // A default-made request still differs from having none, so it is announced. The expected
    // names are in alphabetical order because emitted() sorts them, not in the order of the calls.
    store->setRevealLineRequest(LineRevealRequest{});
    EXPECT_EQ(recorder.emitted(), (QStringList{"comparisonTargetChanged", "revealLineRequestChanged", "zoomChanged"}));
}

TEST(CurrentDocumentRefTest, PendingFileElseTheInitialOne)
{
    const auto defaults = UserDefaults::makeInMemory();
    test::FakeLoader loader;
    test::FakeWatcherFactory watchers;
    ViewerStore::Environment environment;
    environment.loadStarter = loader.starter();
    environment.watcherFactory = watchers.factory();
    ViewerStore store(*defaults, environment);
    CurrentDocumentRef ref(store, "/docs/opened.md");
    EXPECT_EQ(ref.currentPath(), "/docs/opened.md");
    // The load is left unanswered: the reference follows the file the store is about to show, not
    // the one whose content has arrived.
    store.openFile("/docs/other.md");
    EXPECT_EQ(ref.currentPath(), "/docs/other.md");
}

// The store over the real watcher and load pipeline, as a window uses it.
TEST(ViewerStoreOnDiskTest, EditsMovesAndDeletionReachTheStore)
{
    QTemporaryDir dir;
    // The paths built from this root are later compared as plain strings with those the store
    // reports, so they are put into pathKey's form first.
    const QString root = pathKey(dir.path());
    const QString path = root + "/notes.md";
    // Writes a temporary file and renames it over the target, so a load sees the old text or the
    // new one but not half a file. A failed ASSERT leaves only this lambda, not the test; the wait
    // that follows then fails.
    auto write = [](const QString &file, const QByteArray &text) {
        QFile out(file + ".tmp");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        // QFile::rename does not replace an existing file, so the system call is used.
        ASSERT_TRUE(::rename(QFile::encodeName(file + ".tmp"), QFile::encodeName(file)) == 0);
    };
    write(path, "# One\n");

    const auto defaults = UserDefaults::makeInMemory();
    ViewerStore store(*defaults);
    int gone = 0;
    QString renamedTo;
    QObject::connect(&store, &ViewerStore::fileGone, [&] { ++gone; });
    QObject::connect(&store, &ViewerStore::fileRenamed, [&](const QString &, const QString &to) { renamedTo = to; });
    store.openFile(path);
    // Each step waits for its effect before the next change to the disk. Two changes in quick
    // succession could be merged into one report, and a step would then go unchecked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.contentState().content() == "# One\n"; }, 10000));

    write(path, "# Two\n"); // an editor's atomic save
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.contentState().content() == "# Two\n"; }, 10000));

    const QString moved = root + "/moved.md";
    ASSERT_TRUE(QFile::rename(path, moved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return renamedTo == moved; }, 10000));
    EXPECT_EQ(store.pendingPath(), moved);

    // Saved under the new name, which shows that the watch went along with the move and is not
    // still looking at notes.md.
    write(moved, "# Three\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.contentState().content() == "# Three\n"; }, 10000));

    ASSERT_TRUE(QFile::remove(moved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone == 1; }, 10000));
    EXPECT_EQ(store.contentState().content(), "# Three\n") << "the last content stays until the window closes";
    // The counters captured by the handlers are declared after the store and are destroyed before
    // it, so the store is closed while they still exist.
    store.close();
}

} // namespace
