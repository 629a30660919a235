#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QMimeData;
class QMimeType;

namespace tandro {

// The small platform layer: what the other platform's workspace and
// pasteboard did, over Qt and the freedesktop interfaces. Main thread only.
namespace Desktop {

// Hands a web or mail address to the desktop's handler, only when
// isOpenableWebAddress allows it (http and https with a host, mailto).
// Returns whether the address was handed on.
bool openWebAddress(const QUrl &url);

// Shows the file selected in the desktop's file manager (returns at once).
void revealInFileManager(const QString &path);

// The clipboard's plain text.
void copyText(const QString &text);

// The theme's folder icon.
QIcon folderIcon();
// The theme's icon for a type of file, else the theme's generic icon for its
// kind (text, image, ...), else the style's file icon; looked up once per
// name. How the type is judged stays with the caller: by the name alone in
// long lists, by the extension for a bookmark, by the content for the one
// file a view stands in for.
QIcon mimeTypeIcon(const QMimeType &type);
// The icon for a file's type judged by its name alone (nothing is read from
// disk), for long lists; the folder icon for folders.
QIcon fileTypeIcon(const QString &path, bool isFolder);

// The theme's icon for this very type of file, judged by its name alone and
// cached; null when the theme has only its generic page for it, which lists
// draw as their own outline so that it reads on light and dark alike.
QIcon ownFileTypeIcon(const QString &path);

// A file URL and the path, as desktop file managers put a copied file, so
// that the file itself can be pasted into one.
QMimeData *copiedFileData(const QString &path);
void copyFile(const QString &path);

} // namespace Desktop

// "Reveal in file manager": asks the file manager over the session bus
// (org.freedesktop.FileManager1.ShowItems) to open the containing folder with
// the file selected; when no file manager answers, the containing folder is
// opened with the desktop's handler instead. The service name and the folder
// opener are parameters so tests can stand in for both.
class FileManagerRevealer {
public:
    using FolderOpener = std::function<void(const QUrl &folder)>;

    explicit FileManagerRevealer(QDBusConnection connection = QDBusConnection::sessionBus(),
                                 QString service = QStringLiteral("org.freedesktop.FileManager1"),
                                 FolderOpener openFolder = {});

    // Asynchronous; the fallback runs on the main thread when the call fails.
    void reveal(const QString &path) const;

    static constexpr int callTimeoutMs = 5000;

private:
    QDBusConnection m_connection;
    QString m_service;
    FolderOpener m_openFolder;
};

} // namespace tandro
