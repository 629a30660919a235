/*
 * Compares each listed setting's name with a literal copy of what is stored on disk, then checks
 * the names against each other and against the obsolete ones. The first loop fills the set of live
 * names that the second loop looks in, so it has to run first.
 */
#include "TandroKit/Foundation/SettingKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tandro;

// Users' defaults files hold these names: a renamed key loses the user's
// setting without any other test noticing, since they all read the table.
TEST(SettingKeys, StoredNamesStayAsUsersFilesHoldThem)
{
    struct Case {
        const char *name;
        const char *stored;
    };
    using namespace SettingKeys;
    // The left side comes from the program's table, the right side is typed out by hand. Changing
    // both together to make the test pass would defeat it, since the right side stands for files
    // that already exist. A new key needs its own row: nothing here notices one that is left out.
    const Case cases[] = {
        {showHiddenFiles.name, "ShowHiddenFiles"},
        {showChangedFilesOnly.name, "ShowChangedFilesOnly"},
        {sidebarLayoutMode.name, "SidebarLayoutMode"},
        {sidebarSortOrder.name, "SidebarSortOrder"},
        {sidebarLastToggledCollapsed.name, "SidebarLastToggledCollapsed"},
        {sidebarWidth.name, "ViewerSplitViewSidebarWidth"},
        {showLineNumbers.name, "ShowLineNumbers"},
        {sourceDiffLayout.name, "SourceDiffLayout"},
        {headingJumpLevels.name, "HeadingJumpLevels"},
        {findCaseSensitive.name, "FindCaseSensitive"},
        {findWholeWord.name, "FindWholeWord"},
        {findUseRegex.name, "FindUseRegex"},
        {codeFontFamily.name, "CodeFontFamily"},
        {codeFontSizePoints.name, "CodeFontSizePoints"},
        {csvNumberGrouping.name, "CsvNumberGrouping"},
        {csvNegativeStyle.name, "CsvNegativeStyle"},
        {viewerZoomLevels.name, "ViewerZoomLevels"},
        {viewerWindowFrame.name, "WindowFrameLastUserAdjusted"},
        {slideWindowFrame.name, "WindowFrameLastUserAdjustedSlide"},
        {settingsWindowFrame.name, "SettingsWindow"},
        {bookmarkManagerWindowFrame.name, "BookmarkManagerWindow"},
        {sessionOpenFilePaths.name, "SessionOpenFilePaths"},
        {sessionActiveFilePath.name, "SessionActiveFilePath"},
        {sessionLayout.name, "SessionLayout"},
        {recentDocumentPaths.name, "RecentDocumentPaths"},
        {recentRepositories.name, "RecentRepositories"},
        {bookmarks.name, "Bookmarks"},
        {unreadableBookmarksPrefix.name, "Bookmarks.unreadable-"},
        {updateAutomaticChecks.name, "UpdateAutomaticChecks"},
        {updateLaunchedBefore.name, "UpdateLaunchedBefore"},
        {updateChannel.name, "UpdateChannel"},
    };
    // Holds std::string and not const char *, so that names are compared by their text and not by
    // address.
    std::set<std::string> live;
    for (const Case &c : cases) {
        EXPECT_STREQ(c.name, c.stored);
        // insert() reports false in second when the name is already there, which would mean two
        // settings overwriting each other's value.
        EXPECT_TRUE(live.insert(c.name).second) << c.name << " is named twice";
    }
    // A key earlier versions kept is deleted at every start: never a live one.
    for (const char *obsolete : obsoleteKeys)
        EXPECT_FALSE(live.count(obsolete)) << obsolete;
}
