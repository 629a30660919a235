#include "tandro/Windows/ViewerMenuValidator.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Windows/ViewerWindowCommands.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace tandro {

namespace ViewerCommandTitles {

QString sourceView(bool isSourceMode)
{
    return localized(isSourceMode ? "menu.view.showRendered" : "menu.view.toggleSource");
}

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

void validateOnShow(QMenu &menu, std::function<const CommandPerforming *()> window)
{
    QPointer<QMenu> guarded(&menu);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [guarded, window = std::move(window)] {
        if (!guarded)
            return;
        const CommandPerforming *performer = window ? window() : nullptr;
        for (QAction *item : guarded->actions()) {
            const std::optional<Command> command = commandOf(*item);
            if (!command)
                continue;
            applyCommandState(*item, performer ? performer->commandState(*command) : CommandState::disabled());
        }
    });
}

} // namespace ViewerMenuValidator

} // namespace tandro
