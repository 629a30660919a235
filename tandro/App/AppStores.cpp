#include "tandro/App/AppStores.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"

namespace tandro {

namespace {
const int maximumRecentRepositories = 10;
}

AppStores::AppStores(UserDefaults &userDefaults)
    : defaults(userDefaults), bookmarkStore(userDefaults), displayDefaults(userDefaults),
      diffDisplayPreference(userDefaults), findOptionsPreference(userDefaults), headingJumpLevelDefaults(userDefaults),
      codeFontPreference(userDefaults), csvNumberFormatPreference(userDefaults), zoomStore(userDefaults),
      sidebarState(userDefaults), windowFrame(userDefaults),
      recentRepositoriesStore(userDefaults, maximumRecentRepositories, std::make_shared<const DefaultFileReader>())
{}

} // namespace tandro
