#pragma once

#include "TandroKit/Foundation/VersionFormatting.h"

#include <QString>

#include <optional>

namespace tandro {

namespace AppBundle {
// Reverse-DNS identity of the product; also the D-Bus name stem, the user
// defaults domain and the logging subsystem.
inline constexpr const char *identifier = "com.quorvi.tandro";
// The folder that holds the programs, libraries and resources of the
// application (the build's bundle folder or <prefix>/lib/tandro).
QString bundleDirectory();
// A sibling program or file of the running executable, by name.
QString siblingPath(const QString &name);
// The running build's information: version and build number (keys in
// VersionFormatting) and "Identifier".
InfoDictionary infoDictionary();
} // namespace AppBundle

namespace AppVersion {
QString version(); // marketing version, e.g. "0.1.0"
QString build();   // build number
// The version text of an information dictionary, "0.1.0 (42)" (the form of
// VersionFormatting::versionString); what the dictionary lacks is taken from
// this build.
QString resolvedWithBuild(const std::optional<InfoDictionary> &info);
// The same for the running build (About panel, command-line --version).
QString currentWithBuild();
// The running executable, read from /proc/self/exe; nothing when it cannot
// be read. An executable replaced by an upgrade while running still gives
// its path (without the kernel's " (deleted)" mark).
std::optional<QString> actualExecutablePath();
// actualExecutablePath(), empty when unknown.
QString executablePath();
} // namespace AppVersion

} // namespace tandro
