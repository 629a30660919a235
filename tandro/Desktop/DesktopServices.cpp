#include "tandro/Desktop/DesktopServices.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/WebAddresses.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QStyle>

namespace tandro {

bool Desktop::openWebAddress(const QUrl &url)
{
    if (!isOpenableWebAddress(url))
        return false;
    return QDesktopServices::openUrl(url);
}

void Desktop::revealInFileManager(const QString &path)
{
    FileManagerRevealer().reveal(path);
}

void Desktop::copyText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QIcon Desktop::fileIcon(const QString &path)
{
    static QFileIconProvider provider;
    const QFileInfo info(path);
    QIcon icon = provider.icon(info);
    // Without an icon theme (bare window managers) the style's own icons stand in.
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(info.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    return icon;
}

QIcon Desktop::folderIcon()
{
    static QFileIconProvider provider;
    QIcon icon = provider.icon(QAbstractFileIconProvider::Folder);
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return icon;
}

namespace {

// The theme's icon of this name, looked up once (null when it has none).
QIcon themeIcon(const QString &name)
{
    static QHash<QString, QIcon> cache; // main thread only
    const auto cached = cache.constFind(name);
    if (cached != cache.constEnd())
        return *cached;
    return *cache.insert(name, QIcon::fromTheme(name));
}

// The style's stand-in for a missing theme icon, made once per style: a new
// one reads its image files again, for every row painted.
QIcon styleIcon(QStyle::StandardPixmap kind)
{
    static QHash<int, QIcon> cache; // main thread only
    static QPointer<QStyle> cachedFor;
    QStyle *style = QApplication::style();
    if (cachedFor != style) {
        cache.clear();
        cachedFor = style;
    }
    const auto cached = cache.constFind(kind);
    if (cached != cache.constEnd())
        return *cached;
    return *cache.insert(kind, style->standardIcon(kind));
}

QMimeType typeByName(const QString &path)
{
    static const QMimeDatabase mimes;
    return mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

} // namespace

QIcon Desktop::fileTypeIcon(const QString &path, bool isFolder)
{
    if (isFolder) {
        const QIcon icon = themeIcon(QStringLiteral("folder"));
        return icon.isNull() ? styleIcon(QStyle::SP_DirIcon) : icon;
    }
    const QMimeType type = typeByName(path);
    QIcon icon = themeIcon(type.iconName());
    if (icon.isNull())
        icon = themeIcon(type.genericIconName());
    return icon.isNull() ? styleIcon(QStyle::SP_FileIcon) : icon;
}

QIcon Desktop::ownFileTypeIcon(const QString &path)
{
    return themeIcon(typeByName(path).iconName());
}

QMimeData *Desktop::copiedFileData(const QString &path)
{
    auto *data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setText(path);
    // File managers paste a copied file from this.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), QByteArray("copy\n") + url.toEncoded());
    return data;
}

void Desktop::copyFile(const QString &path)
{
    QGuiApplication::clipboard()->setMimeData(copiedFileData(path));
}

FileManagerRevealer::FileManagerRevealer(QDBusConnection connection, QString service, FolderOpener openFolder)
    : m_connection(std::move(connection)), m_service(std::move(service)), m_openFolder(std::move(openFolder))
{
    if (!m_openFolder)
        m_openFolder = [](const QUrl &folder) { QDesktopServices::openUrl(folder); };
}

void FileManagerRevealer::reveal(const QString &path) const
{
    const QString file = pathKey(path);
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).path());
    const FolderOpener openFolder = m_openFolder;
    if (!m_connection.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(call, callTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, openFolder] {
        if (watcher->isError())
            openFolder(folder);
        watcher->deleteLater();
    });
}

} // namespace tandro
