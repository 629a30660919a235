#pragma once

#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Viewer/ViewerDisplayMode.h"
#include "tandro/Windows/ViewerMenuValidator.h"

#include <QList>

#include <functional>
#include <optional>

namespace tandro {

class ViewerWindowController;

// The document commands a viewer window carries out (menus, toolbar, keys):
// one entry per command with how its items show, when it does anything and
// what it does. Their titles and keys are their rows in `CommandTable`.
namespace ViewerWindowCommands {

struct Entry {
    Command command;
    // How its menu items and toolbar controls show.
    CommandState (*state)(const ViewerMenuValidationSource &source);
    // Whether it does anything now; a command whose condition fails does
    // nothing, also when the control that sent it looked enabled.
    bool (*allowed)(const ViewerMenuValidationSource &source);
    // What it does, once its condition held.
    void (*perform)(ViewerWindowController &window);
};

// None for a command the window does not carry out: another scope's, or
// one the document area answers itself.
const Entry *entry(Command command);
bool allowed(Command command, const ViewerMenuValidationSource &source);

// The mode a mode segment ("rendered" or "source") leads to: that side,
// keeping a shown diff when the same side's diff may be shown.
ViewerDisplayMode modeForSegment(ViewerDisplayMode segment, ViewerDisplayMode effectiveMode,
                                 const std::function<bool(ViewerDisplayMode)> &canSelect);

// The command that shows a mode segment's side.
Command segmentCommand(ViewerDisplayMode segment);
// The command that chooses a comparison target.
Command comparisonCommand(GitComparisonTarget target);

} // namespace ViewerWindowCommands

} // namespace tandro
