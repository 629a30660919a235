#pragma once

#include "tandro/Menus/MainMenuHost.h"

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tandro {

// Builds a tab window's menu bar: File, Edit, View, Bookmarks, Window and
// Help, each item titled from the string tables (its object name is the
// title's key) with its key in the desktop's form: what the other platform
// writes with the command key takes Ctrl here, its control key Meta, its
// option key Alt. Items that send a window's document command carry it for
// `ViewerMenuValidator` (with the display-mode and comparison-target tags);
// the others carry their `MainMenuCommand`. The builder connects nothing:
// whoever installs the bar routes the items.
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

// `offers` tells which application commands have what they need; the others
// are left out. Commands the menu carries out itself are always built.
QMenuBar *build(const std::function<bool(MainMenuCommand)> &offers, QWidget *parent = nullptr);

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
