#pragma once

#include <QString>

#include "tandro/Git/RecentRepositoriesStore.h"
#include "tandro/Viewer/CommandTable.h"

namespace tandro {

class ViewerDocumentWindow;

// What the main menu asks of the application for the commands that are the
// application's (`CommandScope::application`): opening, quitting, panels,
// the sidebar's display settings. `front` is the selected tab of the window
// whose menu was used (none when that window has no tab left).
class MainMenuHost {
public:
    virtual ~MainMenuHost() = default;
    // Whether the application has what the command needs now (a panel, quick
    // open, the updater); an item it lacks is left out of the menu, not
    // shown dead.
    virtual bool offers(Command command) const = 0;
    virtual void perform(Command command, ViewerDocumentWindow *front) = 0;
    virtual CommandState itemState(Command command, ViewerDocumentWindow *front) const = 0;
    // A file chosen in a menu that lists files: Open Recent, Bookmarks.
    virtual void openFileFromMenu(const QString &path) = 0;
    // A repository chosen in Recent Repositories: its last tab group again.
    virtual void openRecentRepository(const RecentRepositoryEntry &entry) = 0;
};

} // namespace tandro
