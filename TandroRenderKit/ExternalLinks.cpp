/*
 * Screens a URL by its scheme and the part that scheme cannot do without, then hands it to the
 * desktop.
 */
#include "TandroRenderKit/ExternalLinks.h"

#include <QDesktopServices>

namespace tandro {

bool ExternalLinks::isOpenable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail address sits in the path, not in the host.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool ExternalLinks::open(const QUrl &url)
{
    if (!isOpenable(url))
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

} // namespace tandro
