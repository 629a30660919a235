#include "tandro/Menus/RecentDocumentsMenuController.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/DesktopServices.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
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
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

void RecentDocumentsMenuController::menuNeedsUpdate(QMenu *menu)
{
    menu->clear();
    const QStringList paths = m_recentPaths ? m_recentPaths() : QStringList();
    const QFont font = menu->font();
    for (const QString &path : paths) {
        // The folder sits in the column of the item's key, right-aligned,
        // and stays readable where the desktop shows the menu as plain text.
        const QString title = QFileInfo(path).fileName() + QLatin1Char('\t') + displayFolder(path, font);
        QAction *item = menu->addAction(Desktop::fileTypeIcon(path, false), title);
        item->setProperty(pathProperty, path);
        item->setToolTip(path);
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

QString RecentDocumentsMenuController::displayFolder(const QString &path, const QFont &font, int maxWidth)
{
    QString folder = QFileInfo(path).path();
    const QString home = QDir::homePath();
    if (folder == home)
        folder = QStringLiteral("~");
    else if (folder.startsWith(home + QLatin1Char('/')))
        folder = QLatin1Char('~') + folder.mid(home.size());
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(folder) <= maxWidth)
        return folder;
    const QString lead = QStringLiteral("…/");
    QStringList parts = folder.split(QLatin1Char('/'));
    while (parts.size() > 1) {
        parts.removeFirst();
        const QString candidate = lead + parts.join(QLatin1Char('/'));
        if (metrics.horizontalAdvance(candidate) <= maxWidth)
            return candidate;
    }
    return lead + parts.constLast();
}

} // namespace tandro
