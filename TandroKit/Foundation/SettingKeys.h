#pragma once

#include <QString>

#include <optional>

namespace tandro {

// Kinds of stored value besides a flag, a number and a text. An absent value,
// or one of another kind, reads as empty unless the reader says otherwise.
struct PathList {};   // an array of absolute paths
struct PathTable {};  // an object from a resolved path (`pathKey`) to a value
struct TextList {};   // an array of texts
struct JsonData {};   // a JSON text kept as data (`UserDefaults::setData`)
struct JsonObject {}; // a JSON value kept as it is

// One key of the user defaults: its name as stored, the kind of its value,
// and what an absent value (or one of another kind) reads as. A text's
// fallback is none when null.
template <typename Value> struct SettingKey {
    const char *name;
    Value fallback{};

    QString key() const { return QString::fromLatin1(name); }
};

// Every key of the application's user defaults (`UserDefaults::standard()`,
// which the command-line tool shares), in one place. The names are what
// users' files hold: never rename one. Each key is read and written by the
// one class named above it, which gives the value its meaning; nothing else
// reads it.
namespace SettingKeys {

// `SidebarDisplayDefaults`: the sidebar settings the user last chose in any
// window, which every new sidebar starts from.
inline constexpr SettingKey<bool> showHiddenFiles{"ShowHiddenFiles", false};
inline constexpr SettingKey<bool> showChangedFilesOnly{"ShowChangedFilesOnly", false};
inline constexpr SettingKey<const char *> sidebarLayoutMode{"SidebarLayoutMode", "drillDown"};  // or "tree"
inline constexpr SettingKey<const char *> sidebarSortOrder{"SidebarSortOrder", "foldersFirst"}; // or "alphabetical"

// `SidebarStateStore`: how the user last toggled any sidebar, and the width
// they last dragged one to (none: the split view's own).
inline constexpr SettingKey<bool> sidebarLastToggledCollapsed{"SidebarLastToggledCollapsed", true};
inline constexpr SettingKey<std::optional<qint64>> sidebarWidth{"ViewerSplitViewSidebarWidth", std::nullopt};

// `ShowLineNumbersSetting`.
inline constexpr SettingKey<bool> showLineNumbers{"ShowLineNumbers", false};
// `DiffDisplayPreference`.
inline constexpr SettingKey<const char *> sourceDiffLayout{"SourceDiffLayout", "inline"}; // or "side-by-side"
// `HeadingJumpLevelDefaults`: "h1" to "h6"; nothing usable reads as h1 to h3.
inline constexpr SettingKey<TextList> headingJumpLevels{"HeadingJumpLevels"};
// `FindOptionsPreference`: the find bars' switches.
inline constexpr SettingKey<bool> findCaseSensitive{"FindCaseSensitive", false};
inline constexpr SettingKey<bool> findWholeWord{"FindWholeWord", false};
inline constexpr SettingKey<bool> findUseRegex{"FindUseRegex", false};
// `CodeFontPreference`: none is the system's monospaced font, and a size
// never chosen; a size out of range reads as 10.
inline constexpr SettingKey<const char *> codeFontFamily{"CodeFontFamily", nullptr};
inline constexpr SettingKey<std::optional<double>> codeFontSizePoints{"CodeFontSizePoints", std::nullopt};
// `CsvNumberFormatPreference`: the negative style is "plain", "triangle",
// "red" or "triangleRed".
inline constexpr SettingKey<bool> csvNumberGrouping{"CsvNumberGrouping", true};
inline constexpr SettingKey<const char *> csvNegativeStyle{"CsvNegativeStyle", "plain"};
// `ZoomStore`: each file's zoom, a number; a file not listed shows at 1.0.
inline constexpr SettingKey<PathTable> viewerZoomLevels{"ViewerZoomLevels"};

// `WindowFrameStore`: the frame the user last gave a viewer and a slide
// window, "x y width height".
inline constexpr SettingKey<const char *> viewerWindowFrame{"WindowFrameLastUserAdjusted", nullptr};
inline constexpr SettingKey<const char *> slideWindowFrame{"WindowFrameLastUserAdjustedSlide", nullptr};
// `HostedPanelWindowController`: where the settings and the bookmark manager
// windows were left, "x y width height".
inline constexpr SettingKey<const char *> settingsWindowFrame{"SettingsWindow", nullptr};
inline constexpr SettingKey<const char *> bookmarkManagerWindowFrame{"BookmarkManagerWindow", nullptr};

// `SessionStore`: the files open in viewer windows, the one active last, the
// tab windows (`SessionLayout`), and whether a restore is under way.
inline constexpr SettingKey<PathList> sessionOpenFilePaths{"SessionOpenFilePaths"};
inline constexpr SettingKey<const char *> sessionActiveFilePath{"SessionActiveFilePath", nullptr};
inline constexpr SettingKey<JsonData> sessionLayout{"SessionLayout"};
// Set while a restore brings the session back, until its window in front is
// drawn: found set at a start, the last restore never finished.
inline constexpr SettingKey<bool> sessionRestoreUnderway{"SessionRestoreUnderway", false};
// `RecentDocumentsStore`, newest first.
inline constexpr SettingKey<PathList> recentDocumentPaths{"RecentDocumentPaths"};
// `RecentRepositoriesStore`, newest first, each with its last tab group.
inline constexpr SettingKey<JsonData> recentRepositories{"RecentRepositories"};

// `BookmarkStore`, which the command-line tool writes too. A stored value
// that does not read back whole is kept under the prefix and the UTC time
// before the first change writes over it.
inline constexpr SettingKey<JsonObject> bookmarks{"Bookmarks"};
inline constexpr SettingKey<JsonObject> unreadableBookmarksPrefix{"Bookmarks.unreadable-"};

// `AppUpdaterController`: automatic checks (none: not asked yet; asked at
// the second start) and whether the application started before.
inline constexpr SettingKey<std::optional<bool>> updateAutomaticChecks{"UpdateAutomaticChecks", std::nullopt};
inline constexpr SettingKey<bool> updateLaunchedBefore{"UpdateLaunchedBefore", false};
// `UpdateChannels::read`: "develop" as it is selects the development feed;
// nothing in the application writes it.
inline constexpr SettingKey<const char *> updateChannel{"UpdateChannel", "stable"};

// Keys earlier versions kept; `AppStores` deletes them at every start.
inline constexpr const char *obsoleteKeys[] = {
    "ViewerScrollPositions.rendered",
    "ViewerScrollPositions.source",
    "ViewerDisplayModes",
    "ViewerSourceModes",
    "SourceDiffEnabled",
    "WindowFrames",
    "SidebarCollapsedStates",
};

} // namespace SettingKeys

} // namespace tandro
