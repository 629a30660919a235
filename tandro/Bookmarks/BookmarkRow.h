#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"

#include <QHash>
#include <QString>

namespace tandro {

// The identity of a selectable row of the bookmark manager: a folder by its
// path, or a bookmark by its file path as the library stores it. A folder and
// a bookmark are never the same row, whatever their texts.
struct BookmarkRow {
    enum class Kind { folder, bookmark };

    static BookmarkRow folder(const BookmarkFolderPath &path) { return {Kind::folder, path, {}}; }
    static BookmarkRow bookmark(const QString &path) { return {Kind::bookmark, {}, path}; }

    Kind kind = Kind::folder;
    BookmarkFolderPath folderPath; // folder rows only
    QString path;                  // bookmark rows only

    bool operator==(const BookmarkRow &) const = default;
};

inline size_t qHash(const BookmarkRow &row, size_t seed = 0)
{
    return row.kind == BookmarkRow::Kind::folder ? qHashMulti(seed, 0, row.folderPath) : qHashMulti(seed, 1, row.path);
}

} // namespace tandro
