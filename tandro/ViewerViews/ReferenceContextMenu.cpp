/*
 * Builds a link's context menu from a fixed table and carries out the item chosen. Each action
 * holds its own ReferenceMenuInvocation with the link and what to do, so the presenter keeps no
 * link of its own and can serve several menus. When an item is triggered, the presenter unpacks
 * that value and calls the host, except that copied text goes straight to the clipboard.
 */
#include "tandro/ViewerViews/ReferenceContextMenu.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/DesktopServices.h"

#include <QFileInfo>

namespace tandro {

using Kind = ReferenceContextMenu::Action::Kind;

QList<ReferenceContextMenu::Item> ReferenceContextMenu::items(bool isExternal)
{
    // The two flags are isEnabled and isSeparatorAfter. Separators follow the third and fourth
    // items, making groups of three, one and two; disabled items stay in place, so the order is
    // the same for every link.
    return {
        {"sidebar.context.open", Action::open(OpenDisposition::currentTab), true, false},
        {"sidebar.context.openInNewTab", Action::open(OpenDisposition::newTab), true, false},
        {"sidebar.context.openInNewWindow", Action::open(OpenDisposition::newWindow), true, true},
        {"sidebar.context.revealInFileManager", Action::of(Kind::revealInFileManager), !isExternal, true},
        {"link.context.copyName", Action::of(Kind::copyName), true, false},
        {"sidebar.context.copyPath", Action::of(Kind::copyRelativePath), !isExternal, false},
    };
}

// Without a target the items are shown but do nothing when triggered. Without a parent the caller
// must delete the menu.
QMenu *ReferenceContextMenu::makeMenu(const QUrl &url, bool isExternal, ReferenceMenuPresenter *target, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (const Item &item : items(isExternal)) {
        QAction *action = menu->addAction(localized(item.titleKey));
        action->setEnabled(item.isEnabled);
        action->setData(QVariant::fromValue(ReferenceMenuInvocation{url, item.action, isExternal}));
        if (target) {
            // With the presenter as context, the connection ends if it is destroyed before the
            // menu. The captured action is the sender, so it is alive whenever this runs.
            QObject::connect(action, &QAction::triggered, target,
                             [target, action] { target->performMenuAction(action); });
        }
        if (item.isSeparatorAfter)
            menu->addSeparator();
    }
    return menu;
}

ReferenceMenuPresenter::ReferenceMenuPresenter(ReferenceMenuHost &host, QObject *parent) : QObject(parent), m_host(host)
{}

void ReferenceMenuPresenter::performMenuAction(QAction *item)
{
    if (!item || !item->data().canConvert<ReferenceMenuInvocation>())
        return;
    const auto invocation = item->data().value<ReferenceMenuInvocation>();
    // Stays empty for a URL that is not a local file; the cases below test for that before asking
    // the host for anything on disk.
    const QString path = invocation.url.isLocalFile() ? invocation.url.toLocalFile() : QString();
    switch (invocation.action.kind) {
    // The disposition matters only for a local file. Its fragment is passed on decoded, so "a%20b"
    // arrives as "a b".
    case Kind::open:
        // A web link goes to the desktop whichever open item was chosen.
        if (invocation.isExternal)
            m_host.openWebAddress(invocation.url);
        else if (!path.isEmpty())
            m_host.openReference(path, invocation.url.fragment(QUrl::FullyDecoded), invocation.action.disposition);
        return;
    case Kind::revealInFileManager:
        if (!path.isEmpty())
            m_host.revealInFileManager(path);
        return;
    case Kind::copyName: {
        // For a web link this is the last part of the address's path, without query or fragment.
        const QString name = invocation.isExternal ? invocation.url.fileName() : QFileInfo(path).fileName();
        Desktop::copyText(name);
        return;
    }
    case Kind::copyRelativePath:
        if (path.isEmpty())
            return;
        // The test is for a value, not for text: without one the clipboard keeps what it had.
        if (const std::optional<QString> relative = m_host.relativePathForCopy(path))
            Desktop::copyText(*relative);
        return;
    }
}

} // namespace tandro
