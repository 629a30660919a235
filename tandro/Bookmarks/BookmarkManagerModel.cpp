#include "tandro/Bookmarks/BookmarkManagerModel.h"

#include "TandroKit/Bookmarks/BookmarkableFile.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Loading/FileReading.h"

#include <QFileInfo>
#include <QSet>

namespace tandro {

BookmarkManagerModel::BookmarkManagerModel(BookmarkStore &store, BookmarkManagerHost *host,
                                           std::shared_ptr<const FileReading> fileReader, QObject *parent)
    : QObject(parent), m_store(store), m_host(host), m_fileReader(std::move(fileReader))
{
    if (!m_fileReader)
        m_fileReader = std::make_shared<DefaultFileReader>();
    // On the next turn: a change may come from inside the view's own
    // handling of the tree, which goes on using its items.
    connect(&m_store, &BookmarkStore::changed, this, &BookmarkManagerModel::reload, Qt::QueuedConnection);
    if (const QString file = m_store.filePath(); !file.isEmpty()) {
        m_storeFolderWatch = new QFileSystemWatcher(this);
        // Files are written whole and renamed over the old one, which ends a
        // watch on the file itself; the folder sees every such rename.
        if (m_storeFolderWatch->addPath(QFileInfo(file).absolutePath()))
            connect(m_storeFolderWatch, &QFileSystemWatcher::directoryChanged, this, &BookmarkManagerModel::reload,
                    Qt::QueuedConnection);
    }
}

BookmarkManagerModel::~BookmarkManagerModel() = default;

void BookmarkManagerModel::setLibrary(const BookmarkLibrary &library)
{
    if (library == m_library)
        return;
    m_library = library;
    emit libraryChanged();
}

void BookmarkManagerModel::reload()
{
    setLibrary(m_store.library());
}

void BookmarkManagerModel::setLastDrop(const std::optional<BookmarkDropOutcome> &outcome)
{
    if (outcome == m_lastDrop)
        return;
    m_lastDrop = outcome;
    emit lastDropChanged();
}

void BookmarkManagerModel::open(const QString &path) const
{
    if (m_host && !path.isEmpty())
        m_host->openBookmark(path);
}

BookmarkDropOutcome BookmarkManagerModel::dropDecision(const QStringList &paths, const BookmarkLibrary &library,
                                                       const FileReading &fileReader)
{
    QSet<QString> seen;
    for (const BookmarkEntry &entry : library.entries())
        seen.insert(entry.path);
    BookmarkDropOutcome outcome;
    for (const QString &path : paths) {
        // Already bookmarked, or a second copy (or link) in this drop: no trace.
        const QString resolved = pathKey(path);
        if (seen.contains(resolved))
            continue;
        seen.insert(resolved);
        // One rule with the command-line tool: any regular file, whatever its type.
        switch (bookmarkability(path, fileReader)) {
        case Bookmarkability::bookmarkable:
            outcome.added.append(path);
            break;
        case Bookmarkability::missing:
            outcome.rejected.append({path, BookmarkDropOutcome::Rejection::missing});
            break;
        case Bookmarkability::folder:
            outcome.rejected.append({path, BookmarkDropOutcome::Rejection::folder});
            break;
        case Bookmarkability::notRegularFile:
            outcome.rejected.append({path, BookmarkDropOutcome::Rejection::unsupported});
            break;
        }
    }
    return outcome;
}

QFuture<void> BookmarkManagerModel::addDropped(const QStringList &paths, const BookmarkFolderPath &folder)
{
    const BookmarkLibrary snapshot = m_library;
    std::shared_ptr<const FileReading> reader = m_fileReader;
    auto decided = withBlockingWork(WorkPriority::utility,
                                    [paths, snapshot, reader] { return dropDecision(paths, snapshot, *reader); });
    return continueOnMainThread(decided, this, [this, folder](BookmarkDropOutcome outcome) {
        // The decision saw the snapshot of when the drop began; a file
        // bookmarked since (by another drop, the toolbar, the command line)
        // is not reported as added.
        outcome.added.removeIf([&](const QString &path) { return !m_store.add(path, folder); });
        reload();
        setLastDrop(outcome);
        if (!outcome.added.isEmpty())
            emit bookmarksChanged();
    });
}

} // namespace tandro
