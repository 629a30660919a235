/*
 * Builds the product's links from addresses fixed at build time, so that a configured site or
 * source address gives the same link with or without a trailing slash.
 */
#include "TandroKit/Foundation/AppLinks.h"

#include "TandroKit/Foundation/BuildConfig.h"

namespace tandro {

namespace {

// A configured address may end in '/'; paths are appended to it.
QString withoutTrailingSlashes(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

QString AppLinks::siteOrigin()
{
    return withoutTrailingSlashes(QStringLiteral(TANDRO_SITE_ORIGIN));
}

QUrl AppLinks::homepage()
{
    return QUrl(siteOrigin() + QLatin1Char('/'));
}

QUrl AppLinks::help()
{
    return QUrl(siteOrigin() + QStringLiteral("/help/"));
}

QUrl AppLinks::issues()
{
    return QUrl(withoutTrailingSlashes(QStringLiteral(TANDRO_SOURCE_URL)) + QStringLiteral("/issues"));
}

QUrl AppLinks::company()
{
    // Taken exactly as configured: nothing is appended, so a trailing slash does no harm.
    return QUrl(QStringLiteral(TANDRO_COMPANY_URL));
}

} // namespace tandro
