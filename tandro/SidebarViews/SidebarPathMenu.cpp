/*
 * Climbs from a folder one parent at a time, comparing path keys but collecting the paths
 * themselves.
 */
#include "tandro/SidebarViews/SidebarPathMenu.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Sidebar/FileListEntry.h"

namespace tandro::SidebarPathMenu {

QStringList ancestors(const QString &folder, const QString &home)
{
    QStringList out;
    QString current = nativeBackedFileURL(folder);
    const QString limitKey = pathKey(DirectoryLister::navigationLimit(current, home));
    while (true) {
        const QString candidate = parentPath(current);
        // The root is its own parent; without this test a limit at the root would let the loop run
        // forever.
        if (pathKey(candidate) == pathKey(current))
            break; // the file system's root
        if (!isSameOrBelow(pathKey(candidate), limitKey))
            break;
        out.append(candidate);
        current = candidate;
    }
    return out;
}

} // namespace tandro::SidebarPathMenu
