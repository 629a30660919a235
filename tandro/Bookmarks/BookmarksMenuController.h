#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"

#include <QObject>

class QAction;
class QMenu;

namespace tandro {

// What the Bookmarks menu asks of the application.
class BookmarksMenuHost {
public:
    virtual ~BookmarksMenuHost() = default;
    virtual BookmarkLibrary bookmarkLibrary() const = 0;
    virtual void openBookmark(const QString &path) = 0;
    // Bookmarks the current document, or removes its bookmark.
    virtual void toggleBookmark() = 0;
    virtual void showBookmarkManager() = 0;
    // Starts a missing-bookmark pruning run and returns at once.
    virtual void removeMissingBookmarks() = 0;
};

// Fills the Bookmarks menu each time it is about to open: the bookmark
// toggle (Ctrl+D) and the manager (Shift+Ctrl+D), then every folder as a
// submenu and every bookmark with its type's icon and its folder beside the
// name, then "remove missing". Main thread only.
class BookmarksMenuController : public QObject {
    Q_OBJECT
public:
    explicit BookmarksMenuController(BookmarksMenuHost *host, QObject *parent = nullptr);

    // The two standing items; they keep their shortcuts across rebuilds, and
    // the menu's validation may retitle or disable the toggle.
    QAction *toggleAction() const { return m_toggle; }
    QAction *editAction() const { return m_edit; }

    // Rebuilds `menu` whenever it is about to open.
    void attach(QMenu *menu);
    void menuNeedsUpdate(QMenu *menu);

    // The action of every bookmark item: opens the file it carries.
    void openBookmark(const QAction *item);
    void removeMissingBookmarks();

private:
    void addChildren(const BookmarkLibrary &library, const BookmarkFolderPath &folder, QMenu *menu);

    BookmarksMenuHost *m_host;
    QAction *m_toggle;
    QAction *m_edit;
};

} // namespace tandro
