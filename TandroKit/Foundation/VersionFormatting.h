#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tandro {

// What the build says about itself (version, build number, identifier): the
// "information dictionary" of a program. AppBundle::infoDictionary() gives
// the running program's; tests pass their own.
using InfoDictionary = QVariantMap;

namespace VersionFormatting {

inline constexpr const char *shortVersionKey = "ShortVersion"; // "0.1.0"
inline constexpr const char *buildNumberKey = "BuildNumber";   // "42"

// The value under the key as a trimmed text, when it is a non-blank text or
// a whole number; nothing otherwise (also without a dictionary).
std::optional<QString> shortVersion(const std::optional<InfoDictionary> &info);
std::optional<QString> buildNumber(const std::optional<InfoDictionary> &info);
// "0.1.0 (42)"; just "0.1.0" without a build number or when the build number
// repeats the version.
QString versionString(const QString &shortVersion, const std::optional<QString> &build);

} // namespace VersionFormatting

} // namespace tandro
