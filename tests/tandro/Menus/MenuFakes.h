/*
 * Answers the menu's questions from plain fields a test can set and records its requests in lists
 * a test can read back, without opening or running anything.
 */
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
    QSet<Command> missing;
    QList<Command> performed;
    QStringList openedDocuments;
    QList<RecentRepositoryEntry> openedRepositories;
    bool hiddenFilesShown = false;

    bool offers(Command command) const override { return !missing.contains(command); }
    void perform(Command command, ViewerDocumentWindow *) override
    {
        // Repeats are kept in call order, so running a command twice leaves two entries.
        performed.append(command);
        if (command == Command::toggleHiddenFiles)
            hiddenFilesShown = !hiddenFilesShown;
    }
    CommandState itemState(Command command, ViewerDocumentWindow *front) const override
    {
        CommandState state;
        if (command == Command::toggleHiddenFiles) {
            // Follows perform(): after one toggle the title offers to hide, after two to show
            // again. Every other command keeps a default CommandState.
            state.enabled = front != nullptr;
            state.title = hiddenFilesShown ? QStringLiteral("Hide Hidden Files") : QStringLiteral("Show Hidden Files");
        }
        return state;
    }
    void openFileFromMenu(const QString &path) override { openedDocuments.append(path); }
    void openRecentRepository(const RecentRepositoryEntry &entry) override { openedRepositories.append(entry); }
};

} // namespace tandro::test
