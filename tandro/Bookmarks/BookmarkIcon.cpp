/*
 * Finds an icon by MIME type, trying the theme's specific icon, then its generic one, then the
 * style's plain file icon.
 */
#include "tandro/Bookmarks/BookmarkIcon.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

namespace tandro {

QIcon bookmarkIcon(const BookmarkEntry &entry)
{
    static QHash<QString, QIcon> cache; // main thread only, as every icon
    const QMimeType type = entry.iconType();
    const auto cached = cache.constFind(type.name());
    if (cached != cache.constEnd())
        return *cached;
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // Fallbacks are cached too, so a type the theme lacks is searched for once.
    cache.insert(type.name(), icon);
    return icon;
}

} // namespace tandro
