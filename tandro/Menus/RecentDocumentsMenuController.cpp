#include "tandro/Menus/RecentDocumentsMenuController.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/ViewerViews/FileMenuTitleLayout.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace tandro {

namespace {
const char *const pathProperty = "recentDocumentPath";
}

RecentDocumentsMenuController::RecentDocumentsMenuController(RecentPaths recentPaths, OpenHandler openHandler,
                                                             ClearHandler clearHandler, QObject *parent)
    : QObject(parent), m_recentPaths(std::move(recentPaths)), m_openHandler(std::move(openHandler)),
      m_clearHandler(std::move(clearHandler))
{}

void RecentDocumentsMenuController::attach(QMenu *menu)
{
    FileMenuTitleLayout::install(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

void RecentDocumentsMenuController::menuNeedsUpdate(QMenu *menu)
{
    menu->clear();
    const QStringList paths = m_recentPaths ? m_recentPaths() : QStringList();
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    const FileMenuTitleLayout layout(names, paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QAction *item = menu->addAction(Desktop::fileTypeIcon(paths[i], false), names[i]);
        item->setProperty(pathProperty, paths[i]);
        layout.apply(item, i, FileMenuTitleLayout::formFor(menu));
        connect(item, &QAction::triggered, this, [this, item] { openRecentDocument(item); });
    }
    if (!paths.isEmpty())
        menu->addSeparator();
    QAction *clear = menu->addAction(localized("menu.file.clearMenu"));
    clear->setObjectName(QStringLiteral("menu.file.clearMenu"));
    connect(clear, &QAction::triggered, this, [this] {
        if (m_clearHandler)
            m_clearHandler();
    });
}

void RecentDocumentsMenuController::openRecentDocument(const QAction *item)
{
    const QString path = item ? item->property(pathProperty).toString() : QString();
    if (!path.isEmpty() && QDir::isAbsolutePath(path) && m_openHandler)
        m_openHandler(path);
}

} // namespace tandro
