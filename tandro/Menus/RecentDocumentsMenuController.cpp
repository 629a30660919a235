/*
 * Rebuilds the recent-files menu each time it opens, from the paths its host reports. `attach`
 * ties a menu to `menuNeedsUpdate`, which replaces the entries and adds the clearing command last.
 * Each entry carries its path as a property, which `openRecentDocument` reads back and hands to
 * the host.
 */
#include "tandro/Menus/RecentDocumentsMenuController.h"

#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Desktop/RebuiltMenu.h"
#include "tandro/ViewerViews/FileMenuTitleLayout.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace tandro {

namespace {
const char *const pathProperty = "recentDocumentPath";
}

RecentDocumentsMenuController::RecentDocumentsMenuController(RecentDocumentsMenuHost *host, QObject *parent)
    : QObject(parent), m_host(host)
{}

void RecentDocumentsMenuController::attach(QMenu *menu)
{
    FileMenuTitleLayout::install(menu);
    // Nothing is kept per menu, so one controller can serve many; Qt drops the connection when the
    // menu or the controller is destroyed.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

void RecentDocumentsMenuController::menuNeedsUpdate(QMenu *menu)
{
    // Must come first, or each opening would add the files again below the old ones.
    RebuiltMenu::clearLastOpening(menu);
    const QStringList paths = m_host ? m_host->recentDocumentPaths() : QStringList();
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    // `names` and `paths` run parallel, and the layout is applied by the same index:
    // "/docs/notes.md" is entered as "notes.md".
    const FileMenuTitleLayout layout(names, paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QAction *item = menu->addAction(Desktop::fileTypeIcon(paths[i], false), names[i]);
        item->setProperty(pathProperty, paths[i]);
        layout.apply(item, i, FileMenuTitleLayout::formFor(menu));
        connect(item, &QAction::triggered, this, [this, item] { openRecentDocument(item); });
    }
    // Added even when the list is empty; the flag says whether there are files to clear.
    QAction *clear = RebuiltMenu::addLastCommand(menu, !paths.isEmpty(), "menu.file.clearMenu");
    connect(clear, &QAction::triggered, this, [this] {
        if (m_host)
            m_host->clearRecentDocuments();
    });
}

void RecentDocumentsMenuController::openRecentDocument(const QAction *item)
{
    const QString path = item ? item->property(pathProperty).toString() : QString();
    // A relative path would depend on the process's working directory, so it is ignored, as is an
    // empty one.
    if (!path.isEmpty() && QDir::isAbsolutePath(path) && m_host)
        m_host->openRecentDocument(path);
}

} // namespace tandro
