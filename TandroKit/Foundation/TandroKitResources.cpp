/*
 * Finds the resource folder beside the loaded library by asking dladdr() which shared object holds
 * a function of this code, keeps that folder for the life of the process and derives the other
 * paths from it.
 */
#include "TandroKit/Foundation/TandroKitResources.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace tandro::TandroKitResources {

namespace {

// The folder of the shared object this function is part of.
QString libraryDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&libraryDirectory), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
}

} // namespace

QString directory()
{
    static const QString folder = libraryDirectory() + QStringLiteral("/resources");
    return folder;
}

QString path(const QString &name, const QString &extension)
{
    // The first match wins: the folder itself, then viewer, then docs, so a name present in two of
    // them resolves to the earlier.
    for (const QString &folder : {QString(), QStringLiteral("/viewer"), QStringLiteral("/docs")}) {
        const QString candidate = directory() + folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString viewerDirectory()
{
    return directory() + QStringLiteral("/viewer");
}

QString viewerPagePath()
{
    return viewerDirectory() + QStringLiteral("/viewer.html");
}

} // namespace tandro::TandroKitResources
