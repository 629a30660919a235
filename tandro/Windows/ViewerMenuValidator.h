#pragma once

#include "TandroKit/Page/ViewerDiffBridge.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ViewerDisplayMode.h"

#include <QList>
#include <QString>

#include <functional>

class QMenu;

namespace tandro {

// The comparison-target items of a window: which target is chosen, which
// ones make sense for its repository, and whether the window compares at
// all (not a slide window, not a folder outside a usable repository).
struct ComparisonMenuState {
    GitComparisonTarget selectedTarget = GitComparisonTarget::parentBranch;
    QList<GitComparisonTarget> selectableTargets;
    bool isEnabled = false;

    friend bool operator==(const ComparisonMenuState &, const ComparisonMenuState &) = default;
};

// What a window's document commands read of it, taken at one moment: how
// their menu items and toolbar controls show, and whether they do anything.
// A value without a document (the default) enables nothing.
struct ViewerMenuValidationSource {
    ViewerCapabilities capabilities;
    ViewerDisplayMode effectiveMode = ViewerDisplayMode::rendered;
    bool showLineNumbers = false;
    bool isBookmarked = false;
    ViewerDiffBridge::Layout diffLayout = ViewerDiffBridge::Layout::inlineLayout;
    ComparisonMenuState comparison;
    bool canGoBack = false;
    bool canGoForward = false;
    // Only ordinary viewer windows have a sidebar to show or hide.
    bool canToggleSidebar = false;
    bool canFocusSidebar = false;
    // What the commands themselves check before they act.
    bool hasSplitView = false;
    // The sidebar's state, or the one it is to start with before it showed.
    bool sidebarCollapsed = true;
    // An ordinary viewer window (a slide window's sidebar stays hidden).
    bool isViewerKind = false;
};

// The titles of commands whose wording follows the window's state.
namespace ViewerCommandTitles {
QString lineNumbers(bool isShown);
QString diff(bool isShown);
QString bookmark(bool isBookmarked);
} // namespace ViewerCommandTitles

// Decides how a menu item or toolbar control of a window's document
// command shows: enabled, title, check mark and visibility, from the
// window's state (`ViewerWindowCommands` holds each command's rule).
namespace ViewerMenuValidator {

// The state of a document command's items for `source`; a command of
// another scope is enabled and left as built.
CommandState validate(Command command, const ViewerMenuValidationSource &source);
// The states of `commands`, in their order.
QList<CommandState> validate(const QList<Command> &commands, const ViewerMenuValidationSource &source);

// Validates every command item of `menu` each time it is about to open,
// against the window `window` names then; without one those items are
// disabled.
void validateOnShow(QMenu &menu, std::function<const CommandPerforming *()> window);

} // namespace ViewerMenuValidator

} // namespace tandro
