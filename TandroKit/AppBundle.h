#pragma once

#include <QString>

namespace tandro {

namespace AppBundle {
// Reverse-DNS identity of the product; also the D-Bus name stem and the
// logging subsystem.
inline constexpr const char *identifier = "com.quorvi.tandro";
// The folder that holds the programs, libraries and resources of the
// application (the build's bundle folder or <prefix>/lib/tandro).
QString bundleDirectory();
// A sibling program or file of the running executable, by name.
QString siblingPath(const QString &name);
} // namespace AppBundle

namespace AppVersion {
QString version();     // marketing version, e.g. "0.1.0"
QString build();       // build number
QString executablePath(); // the running executable, read from /proc/self/exe
} // namespace AppVersion

} // namespace tandro
