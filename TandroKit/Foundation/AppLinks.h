#pragma once

#include <QString>
#include <QUrl>

namespace tandro {

// The product's web addresses. They are settings of the build (CMake cache
// variables TANDRO_SITE_ORIGIN, TANDRO_SOURCE_URL, TANDRO_COMPANY_URL), not
// fixed in the code.
namespace AppLinks {

// The site's origin without a trailing slash, e.g. "https://tandro.quorvi.com".
QString siteOrigin();

// Update feeds, appended directly to siteOrigin().
inline constexpr const char *stableFeedPath = "/appcast.xml";
inline constexpr const char *developFeedPath = "/appcast-develop.xml";

QUrl homepage(); // the site itself
QUrl help();     // the site's help pages
QUrl issues();   // the source repository's issue tracker
QUrl company();  // the maker's page

} // namespace AppLinks

} // namespace tandro
