/*
 * Works out how command items show by finding each command's entry in ViewerWindowCommands and
 * running its rule on a snapshot of the window's state. Menus go another way: when one is about to
 * open, its commands are collected, the window current at that moment is asked for their states in
 * one call, and the answers are applied to the items.
 */
#include "tandro/Windows/ViewerMenuValidator.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Windows/ViewerWindowCommands.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace tandro {

namespace ViewerCommandTitles {

QString lineNumbers(bool isShown)
{
    return localized(isShown ? "menu.view.hideLineNumbers" : "menu.view.showLineNumbers");
}

QString diff(bool isShown)
{
    return localized(isShown ? "menu.view.hideDiff" : "menu.view.showDiff");
}

QString bookmark(bool isBookmarked)
{
    return localized(isBookmarked ? "menu.bookmarks.remove" : "menu.bookmarks.add");
}

} // namespace ViewerCommandTitles

namespace ViewerMenuValidator {

CommandState validate(Command command, const ViewerMenuValidationSource &source)
{
    const ViewerWindowCommands::Entry *entry = ViewerWindowCommands::entry(command);
    return entry ? entry->state(source) : CommandState();
}

QList<CommandState> validate(const QList<Command> &commands, const ViewerMenuValidationSource &source)
{
    QList<CommandState> states;
    states.reserve(commands.size());
    for (const Command command : commands)
        states.append(validate(command, source));
    return states;
}

void validateOnShow(QMenu &menu, std::function<const CommandPerforming *()> window)
{
    QPointer<QMenu> guarded(&menu);
    // The menu is also the connection's context object, so the connection ends with it.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [guarded, window = std::move(window)] {
        if (!guarded)
            return;
        // The two lists grow together, so one index names an item and its command. Items without a
        // command enter neither and stay as they are.
        QList<QAction *> items;
        QList<Command> commands;
        for (QAction *item : guarded->actions()) {
            if (const std::optional<Command> command = commandOf(*item)) {
                items.append(item);
                commands.append(*command);
            }
        }
        const CommandPerforming *performer = window ? window() : nullptr;
        const QList<CommandState> states = performer ? performer->commandStates(commands)
                                                     : QList<CommandState>(commands.size(), CommandState::disabled());
        // Relies on commandStates answering with one state per command, in the order asked.
        for (qsizetype i = 0; i < items.size(); ++i)
            applyCommandState(*items[i], states[i]);
    });
}

} // namespace ViewerMenuValidator

} // namespace tandro
