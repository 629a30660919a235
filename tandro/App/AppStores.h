#pragma once

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "tandro/Git/RecentRepositoriesStore.h"
#include "tandro/Git/WorktreeCatalog.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Viewer/CodeFontPreference.h"
#include "tandro/Viewer/CsvNumberFormatPreference.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/ZoomStore.h"
#include "tandro/Windows/WindowFrameStore.h"

namespace tandro {

class UserDefaults;

// The stores every window shares, made once at start-up over the
// application's user defaults and kept for the life of the process.
class AppStores {
public:
    explicit AppStores(UserDefaults &defaults);
    AppStores(const AppStores &) = delete;
    AppStores &operator=(const AppStores &) = delete;

    UserDefaults &defaults;
    BookmarkStore bookmarkStore;
    SidebarDisplayDefaults displayDefaults;
    DiffDisplayPreference diffDisplayPreference;
    FindOptionsPreference findOptionsPreference;
    HeadingJumpLevelDefaults headingJumpLevelDefaults;
    CodeFontPreference codeFontPreference;
    CsvNumberFormatPreference csvNumberFormatPreference;
    ZoomStore zoomStore;
    SidebarStateStore sidebarState;
    WindowFrameStore windowFrame;
    // The repositories documents were opened in, newest first, with the
    // last tab group of each; and the linked worktrees of those repositories.
    RecentRepositoriesStore recentRepositoriesStore;
    WorktreeCatalog worktreeCatalog;
};

} // namespace tandro
