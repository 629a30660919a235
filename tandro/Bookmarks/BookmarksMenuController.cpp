/*
 * Refills a Bookmarks menu from the host's library each time it is about to show. attach() records
 * the actions already there, and menuNeedsUpdate() passes them to the clearing step before it adds
 * folders, bookmarks and the closing command. Each bookmark action carries its path as a property,
 * which openBookmark() reads back and hands to the host.
 */
#include "tandro/Bookmarks/BookmarksMenuController.h"

#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Desktop/RebuiltMenu.h"
#include "tandro/Desktop/ShownName.h"
#include "tandro/ViewerViews/FileMenuTitleLayout.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace tandro {

namespace {
const char *const bookmarkPathProperty = "tandroBookmarkPath";
}

BookmarksMenuController::BookmarksMenuController(BookmarksMenuHost *host, QObject *parent)
    : QObject(parent), m_host(host)
{}

void BookmarksMenuController::attach(QMenu *menu)
{
    // One controller serves one menu, so a second attach() is ignored while the first menu lives.
    // m_menu becomes null by itself when that menu is deleted.
    if (!menu || m_menu)
        return;
    m_menu = menu;
    for (QAction *action : menu->actions())
        m_standing.append(action);
    FileMenuTitleLayout::install(menu);
    connect(menu, &QMenu::aboutToShow, this, &BookmarksMenuController::menuNeedsUpdate);
}

QMenu *BookmarksMenuController::menu() const
{
    return m_menu;
}

void BookmarksMenuController::menuNeedsUpdate()
{
    QMenu *menu = m_menu;
    if (!menu)
        return;
    RebuiltMenu::clearLastOpening(menu, m_standing);
    const BookmarkLibrary library = m_host ? m_host->bookmarkLibrary() : BookmarkLibrary();
    // With an empty library the standing items remain alone, without separator or command.
    if (library.folders().isEmpty() && library.entries().isEmpty())
        return;
    menu->addSeparator();
    addChildren(library, {}, menu);
    QAction *removeMissing = RebuiltMenu::addLastCommand(menu, true, "menu.bookmarks.removeMissing");
    connect(removeMissing, &QAction::triggered, this, [this] { removeMissingBookmarks(); });
}

void BookmarksMenuController::addChildren(const BookmarkLibrary &library, const BookmarkFolderPath &folder, QMenu *menu)
{
    const BookmarkChildren children = library.children(folder);
    for (const BookmarkFolder &sub : children.folders) {
        // addMenu() does not take ownership, so the submenu is freed through its parent `menu`.
        auto *submenu = new QMenu(ShownName::menuText(sub.name(), QApplication::font("QMenu")), menu);
        submenu->setIcon(Desktop::folderIcon());
        FileMenuTitleLayout::install(submenu);
        menu->addMenu(submenu);
        addChildren(library, sub.path, submenu);
    }
    if (children.entries.isEmpty())
        return;
    QStringList names;
    QStringList paths;
    for (const BookmarkEntry &entry : children.entries) {
        names.append(entry.displayName());
        paths.append(entry.path);
    }
    // Built from the level's full lists before any item is laid out. Names, paths and entries
    // share the index i, so their order must stay the same.
    const FileMenuTitleLayout layout(names, paths);
    for (qsizetype i = 0; i < children.entries.size(); ++i) {
        const BookmarkEntry &entry = children.entries[i];
        QAction *item = menu->addAction(Desktop::mimeTypeIcon(entry.iconType()), entry.displayName());
        item->setProperty(bookmarkPathProperty, entry.path);
        layout.apply(item, i, FileMenuTitleLayout::formFor(menu));
        connect(item, &QAction::triggered, this, [this, item] { openBookmark(item); });
    }
}

void BookmarksMenuController::openBookmark(const QAction *item)
{
    if (!item || !m_host)
        return;
    const QString path = item->property(bookmarkPathProperty).toString();
    // An action without the property yields an empty string, which stops here; only absolute paths
    // reach the host.
    if (path.startsWith(QLatin1Char('/')))
        m_host->openBookmark(path);
}

void BookmarksMenuController::removeMissingBookmarks()
{
    if (m_host)
        m_host->removeMissingBookmarks();
}

} // namespace tandro
