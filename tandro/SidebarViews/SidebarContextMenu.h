#pragma once

#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarHost.h"

#include <QList>
#include <QPair>

class QMenu;
class QWidget;

namespace tandro {

// The menu of a right click on a sidebar row: copy the file, its path or its
// link on the forge, open it elsewhere, reveal it in the file manager.
namespace SidebarContextMenu {
struct OpenEntry {
    const char *titleKey;
    OpenDisposition disposition;
};
// All three for a file, no slide window for a folder.
QList<OpenEntry> openElsewhereEntries(FileListEntry::Kind kind);
// The forge link is looked up off the main thread while the menu is open;
// its item is enabled once a link is found.
QMenu *build(const FileListEntry &entry, FileListModel *model, WeakInterface<FileListViewHost> delegate,
             QWidget *parent);
} // namespace SidebarContextMenu

} // namespace tandro
