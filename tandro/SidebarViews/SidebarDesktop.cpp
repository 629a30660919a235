/*
 * Finds file icons by type, fills the clipboard and asks the file manager to show an item. The
 * functions work alone, except that copyFile takes its data from copiedFileData; the icon cache is
 * the one state kept between calls. Revealing returns at once, and its fallback runs later, when
 * the bus call has finished.
 */
#include "tandro/SidebarViews/SidebarDesktop.h"

#include "tandro/Sidebar/FileListEntry.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QHash>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStyle>
#include <QUrl>

namespace tandro::SidebarDesktop {

QIcon fileIcon(const QString &path, bool isFolder)
{
    static QHash<QString, QIcon> cache; // main thread only
    static const QMimeDatabase mimes;
    const QMimeType type = isFolder ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
                                    : mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // Keyed by type name, so a.txt and b.txt share one theme lookup.
    const auto cached = cache.constFind(type.name());
    if (cached != cache.constEnd())
        return *cached;
    QIcon icon = QIcon::fromTheme(isFolder ? QStringLiteral("folder") : type.iconName());
    // Themes need not have an icon for a given type: the generic one is tried next, then the
    // widget style's own.
    if (icon.isNull() && !isFolder)
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(isFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    cache.insert(type.name(), icon);
    return icon;
}

QMimeData *copiedFileData(const QString &path)
{
    auto *data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setText(path);
    // File managers paste a copied file from this.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), QByteArray("copy\n") + url.toEncoded());
    return data;
}

void copyFile(const QString &path)
{
    // The clipboard takes ownership of the data, so nothing is deleted here.
    QApplication::clipboard()->setMimeData(copiedFileData(path));
}

void copyText(const QString &text)
{
    QApplication::clipboard()->setText(text);
}

void revealInFileManager(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Never wait on the bus on the main thread.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 3000), qApp);
    // The path is captured by value because the reply comes after this function has returned. A
    // call that gets no answer within 3000 ms counts as an error too.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, path] {
        if (watcher->isError())
            QDesktopServices::openUrl(QUrl::fromLocalFile(parentPath(path)));
        watcher->deleteLater();
    });
}

} // namespace tandro::SidebarDesktop
