#pragma once

#include "tandro/Viewer/CommandTable.h"

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tandro {

// Builds a tab window's menu bar: File, Edit, View, Bookmarks, Window and
// Help. The builder places the commands; each item's title (its object name
// is the title's key), keys and check mark are its command's row in
// `CommandTable`, and every item carries its command (`commandOf`). The
// builder connects nothing: whoever installs the bar routes the items.
//
// This desktop has no application menu: Settings… closes the Edit menu,
// Quit the File menu; About, Check for Updates… and Install Command-Line
// Tool… go to Help. Services, Hide and Show All have no counterpart.
namespace MainMenuBuilder {

// The object names of the menus whose contents others fill.
inline constexpr const char *openRecentMenu = "menu.file.openRecent";
inline constexpr const char *recentRepositoriesMenu = "menu.file.recentRepositories";
inline constexpr const char *bookmarksMenu = "menu.bookmarks.title";
inline constexpr const char *windowMenu = "menu.window.title";

// `offers` tells which of the application's commands have what they need;
// the others are left out. The window's and the document's commands are
// always built.
QMenuBar *build(const std::function<bool(Command)> &offers, QWidget *parent = nullptr);

// Appends the bookmark toggle (Ctrl+D) to `menu`; the bookmarks menu's
// controller calls it again each time it rebuilds the menu.
QAction *addBookmarkToggleItem(QMenu &menu);

// The menu of `bar` with the given object name; none when it is absent.
QMenu *findMenu(const QMenuBar &bar, const char *objectName);
// Every item of `bar`'s menus and their submenus, in menu order.
QList<QAction *> allItems(const QMenuBar &bar);

// An item's or menu's title without the mnemonic marks ("&File" → "File").
QString plainTitle(const QString &title);

} // namespace MainMenuBuilder

} // namespace tandro
