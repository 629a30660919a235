/*
 * Passes a URL to the desktop only once the shared web address check accepts it; otherwise nothing
 * is opened.
 */
#include "TandroRenderKit/Safety/ExternalLinks.h"

#include "TandroKit/Foundation/WebAddresses.h"

#include <QDesktopServices>

namespace tandro {

bool ExternalLinks::isOpenable(const QUrl &url)
{
    return isOpenableWebAddress(url);
}

bool ExternalLinks::open(const QUrl &url)
{
    if (!isOpenable(url))
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

} // namespace tandro
