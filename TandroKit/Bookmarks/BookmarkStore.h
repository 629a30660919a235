#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tandro {

class UserDefaults;

// The bookmarks, kept under one key of a defaults domain. The application
// and the command-line tool each hold a store over the same domain and may
// write at the same moment: every change is one read-modify-write of that
// key under the defaults' cross-process lock, so neither loses the other's.
//
// Files are bookmarked by their resolved path (pathKey): a file and a link
// to it are one bookmark, and every query resolves its argument the same way.
// Main thread, except library()/bookmarkedURLs()/isBookmarked(), which only
// read and may be called from any thread.
class BookmarkStore : public QObject {
    Q_OBJECT
public:
    // Kept under "Bookmarks". A stored value that does not read back whole
    // (damaged, or edited by hand) reads as what can be decoded of it, and
    // nothing is written until the user changes something. Before that
    // change replaces it, the value is kept as it was under
    // "Bookmarks.unreadable-<UTC time>" in the same defaults file.

    explicit BookmarkStore(UserDefaults &defaults, QObject *parent = nullptr);

    BookmarkLibrary library() const;
    // The defaults file the bookmarks are kept in; empty for one in memory.
    QString filePath() const;
    // Every bookmarked file, in stored order.
    QStringList bookmarkedURLs() const;
    // Asked for every opened file and every validation of its menus: answered
    // from a set of path keys, made again only when the stored bookmarks
    // change (here, through another store or in another process).
    bool isBookmarked(const QString &path) const;
    // How often that set was made; for tests.
    quint64 indexBuilds() const;

    // Adds the file at the top level, or inside `folder` when that folder
    // exists (else at the top level). A file already bookmarked stays where
    // it is; answers whether a bookmark was added.
    bool add(const QString &path);
    bool add(const QString &path, const BookmarkFolderPath &folder);
    bool remove(const QString &path);
    // Removes every listed file in one write.
    int removeAll(const QStringList &paths);
    // Adds or removes; answers whether the file is bookmarked afterwards.
    bool toggle(const QString &path);

    // Moves a bookmark into `folder`, in front of `before` when that file is
    // bookmarked in the same folder, else to the folder's end. A move without
    // an anchor into the folder that already holds it changes nothing. False
    // when the file is not bookmarked or the folder does not exist.
    bool move(const QString &path, const BookmarkFolderPath &folder,
              const std::optional<QString> &before = std::nullopt);
    // An alias that is empty (or white space only) removes the alias.
    bool setAlias(const std::optional<QString> &alias, const QString &path);
    // Follows a renamed or moved file: the bookmark keeps its place.
    bool noteRenamed(const QString &from, const QString &to);

    // Folder changes answer false, changing nothing, when the name is not a
    // valid folder name (BookmarkLibrary::folderName), the parent or the
    // folder does not exist, or a sibling already has that name.
    bool createFolder(const QString &name, const BookmarkFolderPath &parent);
    bool renameFolder(const BookmarkFolderPath &folder, const QString &name);
    // The folder's bookmarks and subfolders move up to its parent (nothing is
    // dropped); refused when a subfolder's name is taken in the parent.
    bool deleteFolder(const BookmarkFolderPath &folder);
    bool setFolderExpanded(bool expanded, const BookmarkFolderPath &folder);

signals:
    // A write through this store changed the bookmarks.
    void changed();

private:
    // One locked read-modify-write; `change` edits the library and answers
    // whether it changed anything (nothing is written otherwise).
    bool update(const std::function<bool(QList<BookmarkFolder> &, QList<BookmarkEntry> &)> &change);

    UserDefaults &m_defaults;
    mutable QMutex m_indexMutex;                    // guards the index: isBookmarked() may be asked from any thread
    mutable std::optional<quint64> m_indexRevision; // the defaults' revision the index was made from
    mutable QSet<QString> m_index;                  // path keys of the bookmarked files
    mutable quint64 m_indexBuilds = 0;
};

} // namespace tandro
