/*
 * Registers the compiled-in viewer resources on first use and builds the paths that point into
 * them.
 */
#include "TandroKit/TandroKitResources.h"

#include <QFileInfo>

// Q_INIT_RESOURCE declares a function, so it must expand outside any namespace.
static void initTandroKitViewer()
{
    Q_INIT_RESOURCE(tandrokit_viewer);
}

namespace tandro::TandroKitResources {

QString root()
{
    static const bool initialised = [] {
        initTandroKitViewer();
        return true;
    }();
    Q_UNUSED(initialised);
    return QStringLiteral(":/tandro");
}

QString path(const QString &name, const QString &extension)
{
    const QString base = root();
    // The first hit wins: "viewer" and "html" try :/tandro/viewer.html, then
    // :/tandro/viewer/viewer.html.
    for (const QString &folder : {QString(), QStringLiteral("/viewer"), QStringLiteral("/docs")}) {
        const QString candidate = base + folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

QString viewerDirectory()
{
    return root() + QStringLiteral("/viewer");
}

QString viewerPagePath()
{
    return viewerDirectory() + QStringLiteral("/viewer.html");
}

QUrl viewerPageUrl()
{
    // Called only to register the resources; the literal URL does not do that.
    root();
    return QUrl(QStringLiteral("qrc:/tandro/viewer/viewer.html"));
}

} // namespace tandro::TandroKitResources
