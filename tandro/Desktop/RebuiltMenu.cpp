/*
 * Clears a menu of what its last opening added and appends its closing command. Deletion goes
 * through deleteLater, so a rebuild started from the menu's own signal destroys nothing still in
 * use.
 */
#include "tandro/Desktop/RebuiltMenu.h"

#include "TandroKit/Foundation/Strings.h"

#include <QAction>
#include <QMenu>

namespace tandro {

void RebuiltMenu::clearLastOpening(QMenu *menu, const QList<QPointer<QAction>> &standing)
{
    for (QMenu *submenu : menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    for (QAction *action : menu->actions()) {
        if (standing.contains(action))
            continue;
        menu->removeAction(action);
        // A submenu's action belongs to that submenu and is deleted with it.
        if (action->parent() == menu)
            action->deleteLater();
    }
}

QAction *RebuiltMenu::addLastCommand(QMenu *menu, bool afterItems, const char *titleKey)
{
    if (afterItems)
        menu->addSeparator();
    QAction *command = menu->addAction(localized(titleKey));
    command->setObjectName(QString::fromLatin1(titleKey));
    return command;
}

} // namespace tandro
