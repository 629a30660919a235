#pragma once

#include <QList>
#include <QPointer>

class QAction;
class QMenu;

namespace tandro {

// What the menus of recent documents, recent repositories and bookmarks
// share: each is made anew whenever it is about to open, from what its host
// answers then, and ends with one command below a separator ("Clear Menu",
// "Remove Missing Bookmarks").
namespace RebuiltMenu {

// Removes the items and submenus of the last opening; `standing` (the items
// the menu was built with) stay.
void clearLastOpening(QMenu *menu, const QList<QPointer<QAction>> &standing = {});

// The menu's last command, titled by `titleKey` (also its object name),
// below a separator when items came before it.
QAction *addLastCommand(QMenu *menu, bool afterItems, const char *titleKey);

} // namespace RebuiltMenu

} // namespace tandro
