#pragma once

#include <QString>

#include "tandro/Git/RecentRepositoriesStore.h"

#include <optional>

class QAction;

namespace tandro {

class ViewerDocumentWindow;

// The main menu's commands that are not a viewer window's document commands
// (those are `ViewerCommand`s): the application's, the window's and the
// text editing ones.
enum class MainMenuCommand {
    newTab,
    open,
    quickOpen,
    close,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    deleteSelection,
    selectAll,
    settings,
    toggleHiddenFiles,
    toggleChangedFilesOnly,
    toggleSidebarTreeLayout,
    toggleFullScreen,
    showBookmarkManager,
    minimize,
    zoom,
    showPreviousTab,
    showNextTab,
    moveTabToNewWindow,
    mergeAllWindows,
    bringAllToFront,
    featureOverview,
    keyboardShortcuts,
    aiIntegration,
    visitWebsite,
    reportIssue,
    acknowledgements,
    checkForUpdates,
    installCommandLineTool,
    about,
};

// How an application command's item shows now; unset parts stay as built.
struct MainMenuItemState {
    bool enabled = true;
    std::optional<bool> checked;
    std::optional<QString> title;
    friend bool operator==(const MainMenuItemState &, const MainMenuItemState &) = default;
};

// What the main menu asks of the application for the commands that are the
// application's: opening, quitting, panels, the sidebar's display settings.
// `front` is the selected tab of the window whose menu was used (none when
// that window has no tab left).
class MainMenuHost {
public:
    virtual ~MainMenuHost() = default;
    // Whether the application has what the command needs now (a panel, quick
    // open, the updater); an item it lacks is left out of the menu, not
    // shown dead.
    virtual bool offers(MainMenuCommand command) const = 0;
    virtual void perform(MainMenuCommand command, ViewerDocumentWindow *front) = 0;
    virtual MainMenuItemState itemState(MainMenuCommand command, ViewerDocumentWindow *front) const = 0;
    // A file chosen in a menu that lists files: Open Recent, Bookmarks.
    virtual void openFileFromMenu(const QString &path) = 0;
    // A repository chosen in Recent Repositories: its last tab group again.
    virtual void openRecentRepository(const RecentRepositoryEntry &entry) = 0;
};

// The command an item of the main menu sends, set by the menu builder.
void setMainMenuCommand(QAction &item, MainMenuCommand command);
std::optional<MainMenuCommand> mainMenuCommand(const QAction &item);

} // namespace tandro
