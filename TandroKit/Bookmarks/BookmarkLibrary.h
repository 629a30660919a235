#pragma once

#include <QList>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tandro {

// A folder path names a bookmark folder by its names from the top level down;
// the empty list is the top level.
using BookmarkFolderPath = QStringList;

// One bookmarked file. `path` is the resolved path the store keeps (a file
// and a link to it are one bookmark).
struct BookmarkEntry {
    QString path;
    std::optional<QString> alias; // never empty when present
    BookmarkFolderPath folderPath;

    // The alias when there is one, else the file's name.
    QString displayName() const;
    // The file's folder, with the home folder written as "~"; with an alias
    // the file's name comes too, so the real name stays visible.
    QString detailPath() const;
    // The content type whose icon stands beside the bookmark: the type of
    // the name's extension, or generic data ("application/octet-stream")
    // without an extension or for one no type claims. Files that are gone
    // keep their icon, so the file itself is never read.
    QMimeType iconType() const;

    bool operator==(const BookmarkEntry &) const = default;
};

struct BookmarkFolder {
    BookmarkFolderPath path; // never empty
    bool isExpanded = false;

    QString name() const { return path.isEmpty() ? QString() : path.last(); }

    bool operator==(const BookmarkFolder &) const = default;
};

// The folders and the bookmarks directly inside one folder level.
struct BookmarkChildren {
    QList<BookmarkFolder> folders;
    QList<BookmarkEntry> entries;

    bool isEmpty() const { return folders.isEmpty() && entries.isEmpty(); }
    bool operator==(const BookmarkChildren &) const = default;
};

// A snapshot of every folder and bookmark, in the stored order. A value:
// reading it never touches the store again.
class BookmarkLibrary {
public:
    BookmarkLibrary() = default;
    BookmarkLibrary(QList<BookmarkFolder> folders, QList<BookmarkEntry> entries);

    const QList<BookmarkFolder> &folders() const { return m_folders; }
    const QList<BookmarkEntry> &entries() const { return m_entries; }

    // The subfolders and the bookmarks shown inside `folder`, each in stored
    // order. A bookmark whose folder is gone shows at the top level.
    BookmarkChildren children(const BookmarkFolderPath &folder) const;
    std::optional<BookmarkEntry> entry(const QString &path) const;
    std::optional<BookmarkFolder> folder(const BookmarkFolderPath &path) const;
    bool hasFolder(const BookmarkFolderPath &path) const;
    // The folder the library shows the entry in.
    BookmarkFolderPath resolvedFolder(const BookmarkEntry &entry) const;
    // Every folder, ordered by its names level by level (case-insensitive).
    QList<BookmarkFolder> foldersSortedByPath() const;

    // The folder name a typed text stands for: surrounding white space
    // dropped, inner runs of white space and control characters made one
    // space, at most 255 characters; none when nothing is left.
    static std::optional<QString> folderName(const QString &text);

    bool operator==(const BookmarkLibrary &) const = default;

    // The stored form (one value under one defaults key) and back. Decoding
    // is forgiving: malformed items are skipped, duplicates kept once.
    QVariant toStored() const;
    static BookmarkLibrary fromStored(const QVariant &stored);
    // Whether fromStored() takes every folder and bookmark of the value, so
    // that writing the library back loses nothing of it.
    static bool readsBackWhole(const QVariant &stored);

private:
    QList<BookmarkFolder> m_folders;
    QList<BookmarkEntry> m_entries;
};

} // namespace tandro
