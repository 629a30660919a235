/*
 * Keeps one document's content in step with its file on disk. openFile and the watcher callbacks
 * lead to loadContent, which stamps each load with a generation number; applyOutcome drops
 * outdated outcomes and puts the newest into the content state. An outcome with nothing to display
 * starts a grace period, after which fileGone is emitted unless the file turns up again.
 * loadMoreLines fills a queue that is served one read at a time from the content state's current
 * chunk reader.
 */
#include "tandro/Viewer/ViewerStore.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Loading/ContentLoader.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroPDFProbe/PDFDataProbe.h"
#include "tandro/FileWatching/FileWatcher.h"

#include <QPointer>

namespace tandro {

namespace {

// The rename settle delay is filled in here because the factory's signature has no parameter for
// it.
ViewerStore::WatcherFactory defaultWatcherFactory()
{
    return [](const QString &path, double debounceDelay, std::function<void()> onChange,
              std::function<void(const QString &)> onRename,
              std::function<void()> onWritten) -> std::unique_ptr<FileWatching> {
        return std::make_unique<FileWatcher>(path, debounceDelay, kFileWatchRenameSettleDelay, std::move(onChange),
                                             std::move(onRename), std::move(onWritten));
    };
}

} // namespace

// A factory or object left empty in the environment is replaced by its default here, so the other
// methods can use these members without testing them.
ViewerStore::ViewerStore(UserDefaults &defaults, Environment environment, QObject *parent)
    : QObject(parent),
      m_makeWatcher(environment.watcherFactory ? std::move(environment.watcherFactory) : defaultWatcherFactory()),
      m_watcherDebounceDelay(environment.watcherDebounceDelay),
      m_fileReader(environment.fileReader ? std::move(environment.fileReader)
                                          : std::make_shared<const DefaultFileReader>()),
      m_contentLoader(std::make_shared<const DefaultContentLoader>()),
      m_makeChunkedReader(environment.chunkedReaderFactory ? std::move(environment.chunkedReaderFactory)
                                                           : ViewerLoadPipeline::defaultChunkedReaderFactory()),
      m_startLoad(environment.loadStarter ? std::move(environment.loadStarter)
                                          : ViewerLoadStarting(ViewerLoadStarter::start)),
      m_fileGoneWatchdog(environment.clock ? std::move(environment.clock) : std::make_shared<ContinuousClock>(),
                         fileGoneGracePeriod),
      m_lineNumbersSetting(defaults)
{}

ViewerStore::~ViewerStore()
{
    stopWatcher();
}

// The countdown and the watch of the previous file end before the pending path changes, so neither
// is left running against the new file. The diff is reset as well, because it belongs to the
// previous file.
void ViewerStore::openFile(const QString &path)
{
    m_isClosed = false;
    m_fileGoneWatchdog.cancel();
    stopWatcher();
    setDiffContent(ViewerDiffContent::unavailable());
    m_pendingPath = nativeBackedFileURL(path);
    m_pendingFileType = FileType(path);
    // Also outdates a load of the previous file that is still under way, through the new
    // generation number.
    loadContent(false);

    QPointer<ViewerStore> weak(this);
    setFileWatcher(m_makeWatcher(
        path, m_watcherDebounceDelay,
        [weak] {
            // The closed flag is tested besides the pointer because the store can live on after
            // close().
            if (weak && !weak->m_isClosed)
                weak->loadContent(false);
        },
        [weak](const QString &newPath) {
            if (weak && !weak->m_isClosed)
                weak->handleRename(newPath);
        },
        [weak] {
            // Reports the current pending path, not the one the watch was built with, since a
            // rename may have changed it.
            if (weak && !weak->m_isClosed && weak->m_pendingPath)
                emit weak->fileWritten(*weak->m_pendingPath);
        }));
}

void ViewerStore::loadContent(bool forceRefresh)
{
    if (!m_pendingPath)
        return;
    // With loads 4 and 5 under way the counter is 5, so the outcome of 4 is dropped in
    // applyOutcome whichever of them ends first.
    const int generation = ++m_loadGeneration;
    m_contentState.setLoading(true);
    // Path and kind are copied for the callback, because a rename or another openFile can change
    // the pending ones before the outcome arrives.
    const QString resolvedPath = pathKey(*m_pendingPath);
    const FileType fileType = m_pendingFileType;

    ViewerLoadPipeline::Inputs inputs;
    inputs.url = resolvedPath;
    inputs.fileType = fileType;
    inputs.fileReader = m_fileReader;
    inputs.contentLoader = m_contentLoader;
    inputs.chunkedReaderFactory = m_makeChunkedReader;
    inputs.isReadablePDF = [](const QByteArray &bytes) { return PDFDataProbe::isReadable(bytes); };

    QPointer<ViewerStore> weak(this);
    // Replacing the earlier task without cancelling it is enough, as its outcome fails the
    // generation check.
    m_loadTask = m_startLoad(
        std::move(inputs), this,
        [weak, generation, resolvedPath, fileType, forceRefresh](const ViewerLoadPipeline::Outcome &outcome) {
            if (weak)
                weak->applyOutcome(generation, resolvedPath, fileType, forceRefresh, outcome);
        });
}

void ViewerStore::applyOutcome(int generation, const QString &resolvedPath, const FileType &fileType, bool forceRefresh,
                               const ViewerLoadPipeline::Outcome &outcome)
{
    if (generation != m_loadGeneration)
        return; // a newer load owns isLoading
    // Loading ends before the outcome is examined, so it also ends when there is nothing to
    // display.
    m_contentState.finishLoading(resolvedPath);
    const std::optional<ViewerContentState::DisplayState> state =
        ViewerContentState::DisplayState::make(outcome, fileType);
    if (!state) {
        scheduleFileGone(); // the previous content stays visible meanwhile
        return;
    }
    // When nothing was applied, a running countdown goes on; it ends without a signal if the file
    // exists by then.
    if (m_contentState.applyDisplayState(*state, forceRefresh)) {
        m_fileGoneWatchdog.cancel();
        emit contentReloaded();
    }
}

void ViewerStore::scheduleFileGone()
{
    QPointer<ViewerStore> weak(this);
    m_fileGoneWatchdog.schedule([weak] {
        if (!weak)
            return;
        const std::optional<QString> path = weak->m_contentState.filePath();
        if (!path)
            return;
        if (weak->m_fileReader->fileExists(pathKey(*path)))
            return; // back again; its change report reloads it
        // Without a watch there is nothing to search with, so the file is reported gone straight
        // away.
        if (!weak->m_fileWatcher) {
            emit weak->fileGone();
            return;
        }
        // Not at its last name: the watch looks for the file once more, also
        // where a move it has not followed yet took it (a burst of renames).
        // Found, it reports a change or the move, and the reload follows.
        const unsigned round = weak->m_fileGoneWatchdog.round();
        // The round is taken before the search and compared when the answer comes, so an answer
        // belonging to an earlier round reports nothing.
        weak->m_fileWatcher->lookAgain([weak, round](bool found) {
            if (weak && !found && !weak->m_isClosed && weak->m_fileGoneWatchdog.round() == round)
                emit weak->fileGone();
        });
    });
}

// The watch that reported the move stays in place; only path and kind change before the reload.
// The signal comes last, so a directly connected receiver that reads pendingPath() already sees
// the new path.
void ViewerStore::handleRename(const QString &newPath)
{
    const std::optional<QString> oldPath = m_pendingPath;
    m_pendingPath = nativeBackedFileURL(newPath);
    m_pendingFileType = FileType(newPath);
    loadContent(false);
    if (oldPath)
        emit fileRenamed(*oldPath, newPath);
}

// The future is taken before the promise moves into the queue, because the local pointer is empty
// afterwards. If no read is running and nothing more can be loaded, the future is already finished
// on return.
QFuture<std::optional<LoadMoreLinesResult>> ViewerStore::loadMoreLines()
{
    auto promise = std::make_shared<ChunkPromise>();
    promise->start();
    QFuture<std::optional<LoadMoreLinesResult>> future = promise->future();
    m_chunkRequests.push_back(std::move(promise));
    serveChunkRequests();
    return future;
}

// Answers the oldest request, so the queue must not be empty. The request is removed before it is
// finished, so that code reacting to the result finds the queue already advanced.
void ViewerStore::finishChunkRequest(const std::optional<LoadMoreLinesResult> &result)
{
    const std::shared_ptr<ChunkPromise> promise = m_chunkRequests.front();
    m_chunkRequests.pop_front();
    promise->addResult(result);
    promise->finish();
}

// Works from the front until the queue is empty or a read is under way; the read's completion then
// calls this again. With three requests queued, if the first read clears the truncated state, the
// other two are answered with none and no further read.
void ViewerStore::serveChunkRequests()
{
    while (!m_chunkReadInFlight && !m_chunkRequests.empty()) {
        const std::shared_ptr<ChunkedTextReading> session = m_contentState.chunkSession();
        if (!m_contentState.isTruncated() || !session) {
            finishChunkRequest(std::nullopt);
            continue;
        }
        m_chunkReadInFlight = true;
        // A reader that throws counts as a failed read, so the request is
        // answered and the next one is served.
        continueOnMainThread(readNextChunk(session).onFailed([] { return std::optional<TextChunk>(); }), this,
                             [this, session](const std::optional<TextChunk> &chunk) {
                                 // Cleared before the request is answered, otherwise the call
                                 // below would find a read still in flight and the queue would
                                 // stall.
                                 m_chunkReadInFlight = false;
                                 std::optional<LoadMoreLinesResult> result;
                                 // The lambda's own reference keeps the old reader alive, so a new
                                 // reader cannot have the same address and the comparison is
                                 // reliable.
                                 if (session == m_contentState.chunkSession()) { // else a reload replaced the reader
                                     if (chunk)
                                         m_contentState.appendChunk(chunk->text, chunk->isAtEnd);
                                     else
                                         m_contentState.markChunkLoadFailed();
                                     // Built after the append or the failure mark, so the counts
                                     // and revision describe the updated content. A failed read
                                     // gives an empty text and true in the last field.
                                     result = LoadMoreLinesResult{
                                         chunk ? chunk->text : QString(), m_contentState.isTruncated(),
                                         m_contentState.displayedLineCount(), m_contentState.contentRevision(), !chunk};
                                 }
                                 finishChunkRequest(result);
                                 serveChunkRequests();
                             });
    }
}

// The flag is set before anything is stopped, so a watcher report arriving during the teardown is
// already ignored. openFile clears it again.
void ViewerStore::close()
{
    m_isClosed = true;
    if (m_loadTask) {
        m_loadTask->cancel();
        m_loadTask.reset();
    }
    // A cancelled load does not reach applyOutcome, where loading would normally end, so it is
    // ended here.
    m_contentState.cancelLoading();
    m_fileGoneWatchdog.cancel();
    stopWatcher();
}

// Does nothing without a watch, so openFile, close and the destructor can call it in any order.
void ViewerStore::stopWatcher()
{
    if (!m_fileWatcher)
        return;
    m_fileWatcher->stop();
    setFileWatcher(nullptr);
}

void ViewerStore::setFileWatcher(std::unique_ptr<FileWatching> watcher)
{
    m_fileWatcher = std::move(watcher);
}

bool ViewerStore::showsCodeContent() const
{
    if (m_contentState.rejectReason())
        return false;
    return isSourceMode(m_displayMode) || m_contentState.fileType().isSourceCode();
}

// Only rendered is translated. A source code file in that mode gives source, a rejected one stays
// rendered, and renderedDiff is returned unchanged.
ViewerDisplayMode ViewerStore::effectiveDisplayMode() const
{
    if (m_displayMode == ViewerDisplayMode::rendered && showsCodeContent())
        return ViewerDisplayMode::source;
    return m_displayMode;
}

// The early return limits the signal to real changes and keeps a receiver that sets the same value
// again from looping. The double fields are compared exactly, so even a tiny difference counts as
// a change.
#define TANDRO_STORE_SETTER(Setter, Type, field, signal)                                                               \
    void ViewerStore::Setter(Type value)                                                                               \
    {                                                                                                                  \
        if (field == value)                                                                                            \
            return;                                                                                                    \
        field = value;                                                                                                 \
        emit signal();                                                                                                 \
    }

TANDRO_STORE_SETTER(setDisplayMode, ViewerDisplayMode, m_displayMode, displayModeChanged)
TANDRO_STORE_SETTER(setDiffContent, const ViewerDiffContent &, m_diffContent, diffContentChanged)
TANDRO_STORE_SETTER(setComparisonTarget, GitComparisonTarget, m_comparisonTarget, comparisonTargetChanged)
TANDRO_STORE_SETTER(setZoom, double, m_zoom, zoomChanged)
TANDRO_STORE_SETTER(setScrollPositionToRestore, double, m_scrollPositionToRestore, scrollPositionToRestoreChanged)
TANDRO_STORE_SETTER(setRevealLineRequest, const std::optional<LineRevealRequest> &, m_revealLineRequest,
                    revealLineRequestChanged)
TANDRO_STORE_SETTER(setPdfRotation, int, m_pdfRotation, pdfRotationChanged)

#undef TANDRO_STORE_SETTER

} // namespace tandro
