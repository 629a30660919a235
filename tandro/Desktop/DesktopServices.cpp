/*
 * Hands work to the desktop: opening web addresses and folders, filling the clipboard, and finding
 * icons for files. Icon lookups try the icon theme first and fall back to the widget style, with
 * both kinds of result kept in static caches that have no lock, so they belong on the main thread.
 * Revealing a file asks the file manager over D-Bus and opens the containing folder when that call
 * cannot be made or fails.
 */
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

namespace {

// The style's own icon, where the theme has none. Made once per style: the
// style reads its image files anew for every icon it makes, and lists and
// menus ask for one per row.
QIcon styleIcon(QStyle::StandardPixmap which)
{
    static QPointer<QStyle> madeBy; // main thread only
    static QHash<int, QIcon> cache;
    QStyle *style = QApplication::style();
    // The QPointer turns null when its style is destroyed, so a new style at the same address is
    // not taken for the old one.
    if (madeBy != style) {
        cache.clear();
        madeBy = style;
    }
    const auto cached = cache.constFind(which);
    if (cached != cache.constEnd())
        return *cached;
    return *cache.insert(which, style->standardIcon(which));
}

} // namespace

QIcon Desktop::folderIcon()
{
    static QFileIconProvider provider;
    QIcon icon = provider.icon(QAbstractFileIconProvider::Folder);
    if (icon.isNull())
        icon = styleIcon(QStyle::SP_DirIcon);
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

QMimeType typeByName(const QString &path)
{
    static const QMimeDatabase mimes;
    // Goes by the name alone and never opens the file, so listing many rows costs no reads and a
    // path that does not exist still gets a type.
    return mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

} // namespace

QIcon Desktop::mimeTypeIcon(const QMimeType &type)
{
    // From specific to general: a PNG tries image-png, then image-x-generic, then the style's
    // plain file icon.
    QIcon icon = themeIcon(type.iconName());
    if (icon.isNull())
        icon = themeIcon(type.genericIconName());
    return icon.isNull() ? styleIcon(QStyle::SP_FileIcon) : icon;
}

QIcon Desktop::fileTypeIcon(const QString &path, bool isFolder)
{
    if (isFolder) {
        const QIcon icon = themeIcon(QStringLiteral("folder"));
        return icon.isNull() ? styleIcon(QStyle::SP_DirIcon) : icon;
    }
    return mimeTypeIcon(typeByName(path));
}

QIcon Desktop::ownFileTypeIcon(const QString &path)
{
    // Stops at the specific name: a null icon tells the caller that the theme has none for this
    // very type.
    return themeIcon(typeByName(path).iconName());
}

QMimeData *Desktop::copiedFileData(const QString &path)
{
    // Made without a parent: the caller owns it until it is handed on, as copyFile does to the
    // clipboard, which takes ownership.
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
    // Copied so that the reply handler does not need this object: revealInFileManager calls reveal
    // on a temporary that is gone before the answer arrives.
    const FolderOpener openFolder = m_openFolder;
    if (!m_connection.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    // The application is the parent, so a watcher still waiting at exit is deleted with it;
    // otherwise the handler deletes it after the reply.
    auto *watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(call, callTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, openFolder] {
        // No answer within callTimeoutMs also ends as an error, so a silent file manager leads to
        // the folder being opened too.
        if (watcher->isError())
            openFolder(folder);
        watcher->deleteLater();
    });
}

} // namespace tandro
