#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;

namespace tandro {

// What the Bookmarks menu asks of the application.
class BookmarksMenuHost {
public:
    virtual ~BookmarksMenuHost() = default;
    virtual BookmarkLibrary bookmarkLibrary() const = 0;
    virtual void openBookmark(const QString &path) = 0;
    // Starts a missing-bookmark pruning run and returns at once.
    virtual void removeMissingBookmarks() = 0;
};

// Fills one Bookmarks menu each time it is about to open: the items the
// menu was built with (the bookmark toggle, Ctrl+D, and the manager,
// Shift+Ctrl+D), then every folder as a submenu and every bookmark with its
// type's icon and its folder beside the name, then "remove missing".
//
// Every tab window has its own menu bar and so its own controller: the
// standing items belong to that bar, which routes and validates them for
// its window; the controller keeps them across rebuilds (their keys work
// while the menu is closed) and owns only what it adds. Main thread only.
class BookmarksMenuController : public QObject {
    Q_OBJECT
public:
    explicit BookmarksMenuController(BookmarksMenuHost *host, QObject *parent = nullptr);

    // Takes `menu` as built: the items it holds now stand at the top of
    // every rebuild, which happens whenever the menu is about to open.
    void attach(QMenu *menu);
    QMenu *menu() const;
    void menuNeedsUpdate();

    // The action of every bookmark item: opens the file it carries.
    void openBookmark(const QAction *item);
    void removeMissingBookmarks();

private:
    void addChildren(const BookmarkLibrary &library, const BookmarkFolderPath &folder, QMenu *menu);

    BookmarksMenuHost *m_host;
    QPointer<QMenu> m_menu;
    QList<QPointer<QAction>> m_standing;
};

} // namespace tandro
