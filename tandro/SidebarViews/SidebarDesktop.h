#pragma once

#include <QIcon>
#include <QString>

class QMimeData;

namespace tandro {

// What the sidebar asks of the desktop: file icons by type, the clipboard,
// the file manager. A small seam of its own until the application has one.
namespace SidebarDesktop {
// The desktop theme's icon for the file's type (by name, no content read),
// cached per type; a folder icon for folders.
QIcon fileIcon(const QString &path, bool isFolder);
// A file URL and the path, as desktop file managers put a copied file.
QMimeData *copiedFileData(const QString &path);
void copyFile(const QString &path);
void copyText(const QString &text);
// The file manager's D-Bus interface selects the item; without one the
// containing folder is opened.
void revealInFileManager(const QString &path);
} // namespace SidebarDesktop

} // namespace tandro
