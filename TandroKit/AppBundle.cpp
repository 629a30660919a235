/*
 * Gives the version and build number compiled in, and finds files beside the program from
 * /proc/self/exe, so the results don't depend on the working directory or on argv[0].
 */
#include "TandroKit/AppBundle.h"

#include "TandroKit/BuildConfig.h"

#include <QFile>
#include <QFileInfo>

namespace tandro {

QString AppVersion::version()
{
    return QStringLiteral(TANDRO_VERSION_STRING);
}

QString AppVersion::build()
{
    return QStringLiteral(TANDRO_BUILD_NUMBER);
}

QString AppVersion::executablePath()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString AppBundle::bundleDirectory()
{
    return QFileInfo(AppVersion::executablePath()).absolutePath();
}

QString AppBundle::siblingPath(const QString &name)
{
    return bundleDirectory() + QLatin1Char('/') + name;
}

} // namespace tandro
