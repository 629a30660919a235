/*
 * Reads version texts out of an information dictionary through one shared type filter, and joins a
 * version with its build number for display.
 */
#include "TandroKit/Foundation/VersionFormatting.h"

namespace tandro {

namespace {

std::optional<QString> nonBlankText(const std::optional<InfoDictionary> &info, const char *key)
{
    if (!info)
        return std::nullopt;
    const QVariant value = info->value(QString::fromLatin1(key));
    QString text;
    // An absent key yields an invalid QVariant, which falls to the default case together with
    // booleans and doubles, so neither true nor 1.5 is taken for a version.
    switch (value.typeId()) {
    case QMetaType::QString:
        text = value.toString().trimmed();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        text = value.toString();
        break;
    default:
        return std::nullopt;
    }
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> VersionFormatting::shortVersion(const std::optional<InfoDictionary> &info)
{
    return nonBlankText(info, shortVersionKey);
}

std::optional<QString> VersionFormatting::buildNumber(const std::optional<InfoDictionary> &info)
{
    return nonBlankText(info, buildNumberKey);
}

QString VersionFormatting::versionString(const QString &shortVersion, const std::optional<QString> &build)
{
    // Trimming comes before both tests: " 42 " after "0.1.0" gives "0.1.0 (42)", while a blank
    // build leaves no empty brackets.
    const QString trimmedBuild = build ? build->trimmed() : QString();
    if (trimmedBuild.isEmpty() || trimmedBuild == shortVersion)
        return shortVersion;
    return shortVersion + QStringLiteral(" (") + trimmedBuild + QLatin1Char(')');
}

} // namespace tandro
