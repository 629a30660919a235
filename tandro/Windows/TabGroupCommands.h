#pragma once

#include "tandro/Viewer/CommandTable.h"

#include <QList>

namespace tandro {

class TabGroupWindow;

// The commands a tab window carries out for its menu bar: closing the tab,
// the window's size and tabs, the other windows, and the text commands,
// which go to the widget with the keyboard focus in the window. One entry
// per command with how its item shows and what it does; their titles and
// keys are their rows in `CommandTable`.
namespace TabGroupCommands {

// How the command's item shows for `group` (none: the menu's window has
// gone); a command of another scope is enabled and left as built.
CommandState state(Command command, const TabGroupWindow *group);
// False for a command of another scope.
bool perform(Command command, TabGroupWindow &group);

// The tab windows on screen that hold a tab, in the desktop's order.
QList<TabGroupWindow *> shownWindows();

} // namespace TabGroupCommands

} // namespace tandro
