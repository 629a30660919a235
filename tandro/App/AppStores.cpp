/*
 * Hands one set of user defaults to the stores built over it, then clears settings left under
 * retired keys.
 */
#include "tandro/App/AppStores.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"

namespace tandro {

namespace {
const int maximumRecentRepositories = 10;
}

// The members are initialised in the order the class declares them, whatever this list says, so
// keep both the same when adding a store.
AppStores::AppStores(UserDefaults &userDefaults, DesktopRecentNoting *desktopRecents)
    : defaults(userDefaults), sessionStore(userDefaults),
      recentDocumentsStore(userDefaults, RecentDocumentsStore::applicationMaximumCount, desktopRecents),
      bookmarkStore(userDefaults),
      recentRepositoriesStore(userDefaults, maximumRecentRepositories, std::make_shared<const DefaultFileReader>()),
      displayDefaults(userDefaults), diffDisplayPreference(userDefaults), findOptionsPreference(userDefaults),
      headingJumpLevelDefaults(userDefaults), codeFontPreference(userDefaults), csvNumberFormatPreference(userDefaults),
      zoomStore(userDefaults), sidebarState(userDefaults), windowFrame(userDefaults)
{
    // Absent keys are skipped, so a start with none of them left removes nothing.
    for (const char *name : SettingKeys::obsoleteKeys) {
        const QString key = QString::fromLatin1(name);
        if (defaults.hasValue(key))
            defaults.remove(key);
    }
}

} // namespace tandro
