#pragma once

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "tandro/Git/RecentRepositoriesStore.h"
#include "tandro/Git/WorktreeCatalog.h"
#include "tandro/Session/RecentDocumentsStore.h"
#include "tandro/Session/SessionStore.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Viewer/CodeFontPreference.h"
#include "tandro/Viewer/CsvNumberFormatPreference.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/ZoomStore.h"
#include "tandro/Windows/WindowFrameStore.h"

namespace tandro {

class DesktopRecentNoting;
class UserDefaults;

// The stores the whole application shares, made once at start-up over the
// application's user defaults, in this order, and kept for the life of the
// process. Making them also deletes the keys earlier versions kept and no
// longer read (`SettingKeys::obsoleteKeys`, in that order; absent keys are
// no error).
class AppStores {
public:
    // Without `desktopRecents` opened files are not noted in the desktop's
    // recent list.
    explicit AppStores(UserDefaults &defaults, DesktopRecentNoting *desktopRecents = nullptr);
    AppStores(const AppStores &) = delete;
    AppStores &operator=(const AppStores &) = delete;

    UserDefaults &defaults;
    SessionStore sessionStore;
    RecentDocumentsStore recentDocumentsStore;
    BookmarkStore bookmarkStore;
    // The repositories documents were opened in, newest first, with the
    // last tab group of each.
    RecentRepositoriesStore recentRepositoriesStore;
    SidebarDisplayDefaults displayDefaults;
    DiffDisplayPreference diffDisplayPreference;
    FindOptionsPreference findOptionsPreference;
    HeadingJumpLevelDefaults headingJumpLevelDefaults;
    CodeFontPreference codeFontPreference;
    CsvNumberFormatPreference csvNumberFormatPreference;
    ZoomStore zoomStore;
    SidebarStateStore sidebarState;
    WindowFrameStore windowFrame;
    // The linked worktrees of those repositories; in memory only.
    WorktreeCatalog worktreeCatalog;
};

} // namespace tandro
