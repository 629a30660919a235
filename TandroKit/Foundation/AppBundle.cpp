/*
 * Supplies the running build's version texts and finds the application's files from the location
 * of its own executable. The compiled-in version and build number fill the information dictionary,
 * which is then formatted like one passed in by a caller. Sibling paths are built from the folder
 * of the path that /proc/self/exe gives.
 */
#include "TandroKit/Foundation/AppBundle.h"

#include "TandroKit/Foundation/BuildConfig.h"
#include "TandroKit/Foundation/FileNameCoding.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

#include <unistd.h>

namespace tandro {

QString AppVersion::version()
{
    return QStringLiteral(TANDRO_VERSION_STRING);
}

QString AppVersion::build()
{
    return QStringLiteral(TANDRO_BUILD_NUMBER);
}

QString AppVersion::resolvedWithBuild(const std::optional<InfoDictionary> &info)
{
    const QString shortVersion = VersionFormatting::shortVersion(info).value_or(version());
    // Version and build number fall back separately, so a dictionary with only one of them is
    // completed from this build.
    std::optional<QString> buildNumber = VersionFormatting::buildNumber(info);
    if (!buildNumber)
        buildNumber = build();
    return VersionFormatting::versionString(shortVersion, buildNumber);
}

QString AppVersion::currentWithBuild()
{
    return resolvedWithBuild(AppBundle::infoDictionary());
}

std::optional<QString> AppVersion::actualExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long target without an error, so a completely filled buffer counts as a
    // failure.
    if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer))
        return std::nullopt;
    QString path = decodeFileName(QByteArray(buffer, static_cast<qsizetype>(length)));
    const QString deletedMark = QStringLiteral(" (deleted)");
    // The mark is cut only if no file has the full name, which keeps a program really named that
    // way intact.
    if (path.endsWith(deletedMark) && !QFileInfo::exists(path))
        path.chop(deletedMark.size());
    return path;
}

QString AppVersion::executablePath()
{
    return actualExecutablePath().value_or(QString());
}

QString AppBundle::bundleDirectory()
{
    return QFileInfo(AppVersion::executablePath()).absolutePath();
}

QString AppBundle::siblingPath(const QString &name)
{
    return bundleDirectory() + QLatin1Char('/') + name;
}

InfoDictionary AppBundle::infoDictionary()
{
    return {{QString::fromLatin1(VersionFormatting::shortVersionKey), AppVersion::version()},
            {QString::fromLatin1(VersionFormatting::buildNumberKey), AppVersion::build()},
            {QStringLiteral("Identifier"), QString::fromLatin1(identifier)}};
}

} // namespace tandro
