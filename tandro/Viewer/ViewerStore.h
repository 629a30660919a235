#pragma once

#include "TandroKit/Loading/ChunkedTextReading.h"
#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Page/LineRevealRequest.h"
#include "TandroKit/Page/LoadMoreLinesResult.h"
#include "tandro/FileWatching/FileWatching.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Viewer/Clock.h"
#include "tandro/Viewer/FileGoneWatchdog.h"
#include "tandro/Viewer/ShowLineNumbersSetting.h"
#include "tandro/Viewer/ViewerContentState.h"
#include "tandro/Viewer/ViewerDiffContent.h"
#include "tandro/Viewer/ViewerDisplayMode.h"
#include "tandro/Viewer/ViewerLoadStarter.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class FileReading;
class ContentLoader;
class UserDefaults;

// Builds a watch on `path` with the debounce delay, a change callback, a
// rename callback (the file's new path, symlinks resolved) and a callback
// told at once when a save of the file is complete (FileWatcher's written
// report).
using ViewerStoreWatcherFactory = std::function<std::unique_ptr<FileWatching>(
    const QString &path, double debounceDelay, std::function<void()> onChange,
    std::function<void(const QString &newPath)> onRename, std::function<void()> onWritten)>;

// Everything a store can be given instead of its default.
struct ViewerStoreEnvironment {
    ViewerStoreWatcherFactory watcherFactory; // default: a FileWatcher
    double watcherDebounceDelay = kFileWatchDebounceDelay;
    std::shared_ptr<const FileReading> fileReader; // default: DefaultFileReader
    ChunkedReaderFactory chunkedReaderFactory;     // default: the pipeline's
    std::shared_ptr<Clock> clock;                  // default: ContinuousClock
    ViewerLoadStarting loadStarter;                // default: ViewerLoadStarter::start
};

// The document model of one viewer window: which file it shows and how, the
// loaded content (contentState), and the watch on the file. Loads run off
// the main thread; only the newest load's result is applied. The file is
// followed when it moves, reloaded when it changes, and reported gone when
// it stays missing for a second. Main thread only.
class ViewerStore : public QObject {
    Q_OBJECT

public:
    using WatcherFactory = ViewerStoreWatcherFactory;
    using Environment = ViewerStoreEnvironment;

    static constexpr double fileGoneGracePeriod = 1.0;

    // `defaults` holds the line-number preference.
    explicit ViewerStore(UserDefaults &defaults, Environment environment = {}, QObject *parent = nullptr);
    ~ViewerStore() override;

    // Shows this file from now on: stops the old watch, loads, watches.
    void openFile(const QString &path);
    // Loads pendingPath() again; unless forced, unchanged content changes nothing.
    void loadContent(bool forceRefresh);
    // The next chunk of a truncated text, appended to the content; none when
    // there is nothing more or a reload replaced the reader meanwhile.
    QFuture<std::optional<LoadMoreLinesResult>> loadMoreLines();
    // Ends all work: the window closes.
    void close();

    std::optional<QString> pendingPath() const { return m_pendingPath; }
    const FileType &pendingFileType() const { return m_pendingFileType; }
    ViewerContentState &contentState() { return m_contentState; }
    const ViewerContentState &contentState() const { return m_contentState; }
    ShowLineNumbersSetting &lineNumbersSetting() { return m_lineNumbersSetting; }
    const ShowLineNumbersSetting &lineNumbersSetting() const { return m_lineNumbersSetting; }
    const std::shared_ptr<const FileReading> &fileReader() const { return m_fileReader; }
    FileWatching *fileWatcher() const { return m_fileWatcher.get(); }
    bool isFileGonePending() const { return m_fileGoneWatchdog.isPending(); }

    ViewerDisplayMode displayMode() const { return m_displayMode; }
    void setDisplayMode(ViewerDisplayMode mode);
    const ViewerDiffContent &diffContent() const { return m_diffContent; }
    void setDiffContent(const ViewerDiffContent &content);
    GitComparisonTarget comparisonTarget() const { return m_comparisonTarget; }
    void setComparisonTarget(GitComparisonTarget target);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double scrollPositionToRestore() const { return m_scrollPositionToRestore; }
    void setScrollPositionToRestore(double position);
    std::optional<LineRevealRequest> revealLineRequest() const { return m_revealLineRequest; }
    void setRevealLineRequest(const std::optional<LineRevealRequest> &request);
    int pdfRotation() const { return m_pdfRotation; }
    void setPdfRotation(int degrees);

    // Not shown as code when rejected; otherwise in a source mode or when
    // the loaded kind is source code.
    bool showsCodeContent() const;
    // Source code asked for in "rendered" is shown as source.
    ViewerDisplayMode effectiveDisplayMode() const;

signals:
    void displayModeChanged();
    void diffContentChanged();
    void comparisonTargetChanged();
    void zoomChanged();
    void scrollPositionToRestoreChanged();
    void revealLineRequestChanged();
    void pdfRotationChanged();
    // The file moved on disk; the store follows it.
    void fileRenamed(const QString &oldPath, const QString &newPath);
    // The file stayed missing for the grace period.
    void fileGone();
    // New content was applied.
    void contentReloaded();
    // A save of the shown file is complete on disk, before the quiet period
    // after which it is reloaded: for readers of the file's git status.
    void fileWritten(const QString &path);

private:
    using ChunkPromise = QPromise<std::optional<LoadMoreLinesResult>>;

    void applyOutcome(int generation, const QString &resolvedPath, const FileType &fileType, bool forceRefresh,
                      const ViewerLoadPipeline::Outcome &outcome);
    void handleRename(const QString &newPath);
    void scheduleFileGone();
    void setFileWatcher(std::unique_ptr<FileWatching> watcher);
    void stopWatcher();
    void serveChunkRequests();
    void finishChunkRequest(const std::optional<LoadMoreLinesResult> &result);

    WatcherFactory m_makeWatcher;
    double m_watcherDebounceDelay;
    std::shared_ptr<const FileReading> m_fileReader;
    std::shared_ptr<const ContentLoader> m_contentLoader;
    ChunkedReaderFactory m_makeChunkedReader;
    ViewerLoadStarting m_startLoad;

    std::optional<QString> m_pendingPath;
    FileType m_pendingFileType;
    ViewerDisplayMode m_displayMode = ViewerDisplayMode::rendered;
    ViewerDiffContent m_diffContent = ViewerDiffContent::unavailable();
    GitComparisonTarget m_comparisonTarget = GitComparisonTarget::parentBranch;
    std::shared_ptr<ViewerLoadTask> m_loadTask;
    int m_loadGeneration = 0;
    FileGoneWatchdog m_fileGoneWatchdog;
    ViewerContentState m_contentState;
    std::unique_ptr<FileWatching> m_fileWatcher;
    ShowLineNumbersSetting m_lineNumbersSetting;
    double m_zoom = 1.0;
    double m_scrollPositionToRestore = 0;
    std::optional<LineRevealRequest> m_revealLineRequest;
    int m_pdfRotation = 0;

    // Requests for more lines, served one at a time: a chunk reader reads
    // in order and is not shared between threads.
    std::deque<std::shared_ptr<ChunkPromise>> m_chunkRequests;
    bool m_chunkReadInFlight = false;
    // After close(), late watcher reports start no load.
    bool m_isClosed = false;
};

// How other components name a window's current file: the store's pending
// file, else the file the window was opened with.
class CurrentDocumentRef {
public:
    CurrentDocumentRef(const ViewerStore &store, QString initialPath)
        : m_store(store), m_initialPath(std::move(initialPath))
    {}

    QString currentPath() const { return m_store.pendingPath().value_or(m_initialPath); }
    const ViewerStore &store() const { return m_store; }

private:
    const ViewerStore &m_store;
    QString m_initialPath;
};

} // namespace tandro
