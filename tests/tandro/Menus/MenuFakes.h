#pragma once

#include "tandro/Menus/MainMenuHost.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace tandro::test {

// The application's side of the menu, recording what it was asked to do.
class FakeMainMenuHost : public MainMenuHost {
public:
    // Offers every command unless told otherwise.
    QSet<MainMenuCommand> missing;
    QList<MainMenuCommand> performed;
    QStringList openedDocuments;
    QList<RecentRepositoryEntry> openedRepositories;
    bool hiddenFilesShown = false;

    bool offers(MainMenuCommand command) const override { return !missing.contains(command); }
    void perform(MainMenuCommand command, ViewerDocumentWindow *) override
    {
        performed.append(command);
        if (command == MainMenuCommand::toggleHiddenFiles)
            hiddenFilesShown = !hiddenFilesShown;
    }
    MainMenuItemState itemState(MainMenuCommand command, ViewerDocumentWindow *front) const override
    {
        MainMenuItemState state;
        if (command == MainMenuCommand::toggleHiddenFiles) {
            state.enabled = front != nullptr;
            state.title = hiddenFilesShown ? QStringLiteral("Hide Hidden Files") : QStringLiteral("Show Hidden Files");
        }
        return state;
    }
    void openFileFromMenu(const QString &path) override { openedDocuments.append(path); }
    void openRecentRepository(const RecentRepositoryEntry &entry) override { openedRepositories.append(entry); }
};

} // namespace tandro::test
