/*
 * Builds the context menu of one sidebar row. Each action captures the path by value and looks up
 * the window or model when it is chosen, so either may go away while the menu is open. The remote
 * link is looked up in the background and its action enabled once found.
 */
#include "tandro/SidebarViews/SidebarContextMenu.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Git/GitRepository.h"

#include <QMenu>
#include <QPointer>

namespace tandro::SidebarContextMenu {

// The list order is the menu order. A folder gets two entries and a file a third; the titles are
// keys that build translates.
QList<OpenEntry> openElsewhereEntries(FileListEntry::Kind kind)
{
    QList<OpenEntry> entries{{"sidebar.context.openInNewTab", OpenDisposition::newTab},
                             {"sidebar.context.openInNewWindow", OpenDisposition::newWindow}};
    if (kind == FileListEntry::Kind::file)
        entries.append({"sidebar.context.openInSlideMode", OpenDisposition::slideWindow});
    return entries;
}

QMenu *build(const FileListEntry &entry, FileListModel *model, WeakInterface<FileListViewHost> delegate,
             QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The menu deletes itself on closing, so callers must not keep the pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString path = entry.url;
    menu->addAction(localized("sidebar.context.copy"), menu, [path] { Desktop::copyFile(path); });
    for (const OpenEntry &open : openElsewhereEntries(entry.kind)) {
        // The disposition is copied because the loop's entry is gone by the time the action runs.
        menu->addAction(localized(open.titleKey), menu, [delegate, path, disposition = open.disposition] {
            if (FileListViewHost *target = delegate.get())
                target->fileListDidRequestOpenElsewhere(path, disposition);
        });
    }
    QPointer<FileListModel> weakModel(model);
    menu->addAction(localized("sidebar.context.copyPath"), menu, [weakModel, path] {
        if (weakModel)
            Desktop::copyText(weakModel->relativePathForCopy(path));
    });
    QAction *remote = menu->addAction(localized("sidebar.context.copyRemoteLink"));
    // Stays disabled if the lookup finds no link.
    remote->setEnabled(false);
    remote->setObjectName(QStringLiteral("copyRemoteLink"));
    // Opening the repository may take a while: never on the main thread.
    const auto lookup = withBlockingWork(WorkPriority::userInitiated, [path] {
        return GitRepository(std::make_shared<DefaultFileReader>()).remoteFileLink(path);
    });
    // The menu is the context of the result, and the action is checked as well before it is
    // changed.
    continueOnMainThread(
        lookup, menu, [remote = QPointer<QAction>(remote)](const std::optional<GitRepository::RemoteFileLink> &link) {
            if (!remote || !link)
                return;
            remote->setText(localized("sidebar.context.copyForgeLink").arg(RemoteForgeRules::displayName(link->forge)));
            remote->setEnabled(true);
            // Connected only now that there is a URL to copy. Full encoding writes a space as %20.
            QObject::connect(remote, &QAction::triggered, remote,
                             [url = link->url] { Desktop::copyText(url.toString(QUrl::FullyEncoded)); });
        });
    menu->addAction(localized("sidebar.context.revealInFinder"), menu, [path] { Desktop::revealInFileManager(path); });
    return menu;
}

} // namespace tandro::SidebarContextMenu
