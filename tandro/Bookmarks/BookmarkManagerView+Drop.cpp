// Drops on the bookmark manager: files from anywhere become bookmarks after
// the model's decision; bookmark rows dragged inside the manager move.
#include "TandroKit/Foundation/FileNameCoding.h"
#include "tandro/Bookmarks/BookmarkManagerModel.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace tandro {

const QString BookmarkManagerView::bookmarkEntryMimeType = QStringLiteral("com.quorvi.tandro.bookmark-entry");

namespace {

// A dragged bookmark row. Its payload lives in this object only: the type is
// left out of formats(), which the display server hands to other
// applications, so the path never leaves the process. The manager's drop
// handlers ask for it by name, and only for drags that started here.
class BookmarkEntryMimeData final : public QMimeData {
public:
    explicit BookmarkEntryMimeData(QByteArray payload) : m_payload(std::move(payload)) {}

    bool hasFormat(const QString &mimeType) const override
    {
        return mimeType == BookmarkManagerView::bookmarkEntryMimeType || QMimeData::hasFormat(mimeType);
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (mimeType == BookmarkManagerView::bookmarkEntryMimeType)
            return m_payload;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    QByteArray m_payload;
};

} // namespace

QMimeData *BookmarkManagerView::dragData(const BookmarkEntry &entry)
{
    return new BookmarkEntryMimeData(entry.path.toUtf8());
}

std::optional<QString> BookmarkManagerView::draggedPath(const QMimeData *data, bool fromOwnProcess)
{
    // Another application may name our type too; only our own drags count.
    if (!data || !fromOwnProcess || !data->hasFormat(bookmarkEntryMimeType))
        return std::nullopt;
    const QByteArray bytes = data->data(bookmarkEntryMimeType);
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return path;
}

QStringList BookmarkManagerView::fileURLs(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // A name that is not UTF-8 is kept byte for byte, or it is not found.
        const QString path = localFilePath(url);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

bool BookmarkManagerView::isDroppable(const QMimeData *data, bool fromOwnProcess)
{
    return draggedPath(data, fromOwnProcess).has_value() || !fileURLs(data).isEmpty();
}

std::optional<QString> BookmarkManagerView::sibling(qsizetype position, const QList<BookmarkEntry> &entries)
{
    if (position < 0 || position >= entries.size())
        return std::nullopt;
    return entries[position].path;
}

bool BookmarkManagerView::handleDrop(const QMimeData *data, bool fromOwnProcess, const BookmarkFolderPath &folder)
{
    // A drag that carries a bookmark row is a move, whatever else it carries.
    if (handleReorder(data, fromOwnProcess, folder, std::nullopt))
        return true;
    const QStringList paths = fileURLs(data);
    if (paths.isEmpty())
        return false;
    m_model.addDropped(paths, folder);
    return true;
}

bool BookmarkManagerView::handleReorder(const QMimeData *data, bool fromOwnProcess, const BookmarkFolderPath &folder,
                                        const std::optional<QString> &before)
{
    if (!data || !fromOwnProcess || !data->hasFormat(bookmarkEntryMimeType))
        return false;
    const std::optional<QString> path = draggedPath(data, fromOwnProcess);
    if (!path)
        return true; // a bookmark drag, but nothing readable in it: nothing to do
    // After the drag has finished: the list is rebuilt by the reload.
    QTimer::singleShot(0, this, [this, path = *path, folder, before] {
        m_model.store().move(path, folder, before);
        reload();
    });
    return true;
}

} // namespace tandro
