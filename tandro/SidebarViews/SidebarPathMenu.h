#pragma once

#include <QString>
#include <QStringList>

namespace tandro {

namespace SidebarPathMenu {
// The folder's parents up to and including the home folder, nearest first;
// empty for the home folder itself and for every folder outside it. The
// parents are returned as reached, tested with symlinks resolved.
QStringList ancestors(const QString &folder, const QString &home);
} // namespace SidebarPathMenu

} // namespace tandro
