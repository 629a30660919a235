#pragma once

#include <QString>

namespace tandro {

class BookmarkStore;
class CodeFontPreference;
class CsvNumberFormatPreference;
class DiffDisplayPreference;
class FindOptionsPreference;
class HeadingJumpLevelDefaults;
class SidebarDisplayDefaults;
class SidebarStateStore;
class ZoomStore;

// The shared stores handed to every window, sidebar and blank tab. Copies
// share the same stores.
struct ViewerWindowDependencies {
    SidebarDisplayDefaults *displayDefaults = nullptr;
    DiffDisplayPreference *diffDisplayPreference = nullptr;
    FindOptionsPreference *findOptionsPreference = nullptr;
    HeadingJumpLevelDefaults *headingJumpLevelDefaults = nullptr;
    CodeFontPreference *codeFontPreference = nullptr;
    CsvNumberFormatPreference *csvNumberFormatPreference = nullptr;
    ZoomStore *zoomStore = nullptr;
    SidebarStateStore *sidebarState = nullptr;
    BookmarkStore *bookmarkStore = nullptr;
    // The outer limit of sidebar navigation.
    QString home;
};

} // namespace tandro
