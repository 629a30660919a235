#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "tandro/Bookmarks/BookmarkDropOutcome.h"

#include <QFileSystemWatcher>
#include <QFuture>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace tandro {

class FileReading;

// What the bookmark manager asks of whoever shows it.
class BookmarkManagerHost {
public:
    virtual ~BookmarkManagerHost() = default;
    // A bookmark was double-clicked: open its file.
    virtual void openBookmark(const QString &path) = 0;
};

// The bookmark manager's model: the snapshot of the shared store that the
// view shows and the outcome of the last file drop. The view edits the store
// and then reloads; the snapshot also follows changes made meanwhile by
// anyone else, through this store (a command-line request) or in another
// process (the defaults file replaced). Main thread only.
class BookmarkManagerModel : public QObject {
    Q_OBJECT
public:
    BookmarkManagerModel(BookmarkStore &store, BookmarkManagerHost *host, std::shared_ptr<const FileReading> fileReader,
                         QObject *parent = nullptr);
    ~BookmarkManagerModel() override;

    BookmarkStore &store() const { return m_store; }
    BookmarkManagerHost *host() const { return m_host; }

    const BookmarkLibrary &library() const { return m_library; }
    // Notifies only when the snapshot differs from the one held, so an
    // unchanged reload does not redraw the window.
    void setLibrary(const BookmarkLibrary &library);
    // Takes a fresh snapshot from the store.
    void reload();

    const std::optional<BookmarkDropOutcome> &lastDrop() const { return m_lastDrop; }
    void setLastDrop(const std::optional<BookmarkDropOutcome> &outcome);

    // Decides the dropped files off the main thread, then adds the accepted
    // ones to `folder` in drop order, reloads and keeps the outcome. The
    // future finishes once that is done (cancelled when the model went first).
    QFuture<void> addDropped(const QStringList &paths, const BookmarkFolderPath &folder);

    // Which dropped files become bookmarks. Pure apart from the reader's
    // queries; any thread.
    static BookmarkDropOutcome dropDecision(const QStringList &paths, const BookmarkLibrary &library,
                                            const FileReading &fileReader);

    // Opens a bookmarked file through the host.
    void open(const QString &path) const;

signals:
    void libraryChanged();
    void lastDropChanged();
    // The manager added or removed bookmarks: whatever shows whether a file
    // is bookmarked should look again.
    void bookmarksChanged();

private:
    BookmarkStore &m_store;
    BookmarkManagerHost *m_host;
    std::shared_ptr<const FileReading> m_fileReader;
    BookmarkLibrary m_library;
    std::optional<BookmarkDropOutcome> m_lastDrop;
    // The defaults file's folder: a write by another process replaces the
    // file there. None for a store in memory.
    QFileSystemWatcher *m_storeFolderWatch = nullptr;
};

} // namespace tandro
