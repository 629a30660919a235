/*
 * Hands one UserDefaults object to the `defaults` member and to the constructor of each store and
 * preference listed here; the constructor body does nothing more.
 */
#include "tandro/Windows/AppStores.h"

#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

AppStores::AppStores(UserDefaults &userDefaults)
    : defaults(userDefaults), bookmarkStore(userDefaults), displayDefaults(userDefaults),
      diffDisplayPreference(userDefaults), findOptionsPreference(userDefaults), headingJumpLevelDefaults(userDefaults),
      codeFontPreference(userDefaults), csvNumberFormatPreference(userDefaults), zoomStore(userDefaults),
      sidebarState(userDefaults), windowFrame(userDefaults)
{}

} // namespace tandro
