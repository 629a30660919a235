#pragma once

#include "TandroKit/Page/ViewerDiffBridge.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ViewerDisplayMode.h"
#include "tandro/Windows/ViewerWindowCommands.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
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

// What menu items that act on a viewer window read of it. Every answer is
// taken anew at each validation.
class ViewerMenuValidationSource {
public:
    virtual ~ViewerMenuValidationSource() = default;
    virtual ViewerCapabilities capabilities() const = 0;
    // The document is shown as its text (source or diff).
    virtual bool isSourceMode() const = 0;
    virtual bool showLineNumbers() const = 0;
    virtual ViewerDisplayMode effectiveDisplayMode() const = 0;
    virtual bool isBookmarked() const = 0;
    virtual ViewerDiffBridge::Layout diffLayout() const = 0;
    virtual ComparisonMenuState comparisonMenuState() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // Only ordinary viewer windows have a sidebar to show or hide.
    virtual bool canToggleSidebar() const = 0;
    virtual bool canFocusSidebar() const = 0;
};

// The titles of commands whose wording follows the window's state.
namespace ViewerCommandTitles {
QString sourceView(bool isSourceMode);
QString lineNumbers(bool isShown);
QString diff(bool isShown);
QString bookmark(bool isBookmarked);
} // namespace ViewerCommandTitles

// Decides, item by item, whether a menu item or window action that acts on
// a viewer window is enabled, and sets the titles, check marks and
// visibility that follow the window's state. Items say what they send with
// `assign`; items that send nothing of a window's are left alone.
namespace ViewerMenuValidator {

// Marks `item` as sending `command`; `tag` picks the mode (1, 2) or the
// comparison target (1 to 3) for the commands that take one. Items whose
// state shows as a check mark become checkable.
void assign(QAction &item, ViewerCommand command, std::optional<int> tag = std::nullopt);
std::optional<ViewerCommand> command(const QAction &item);
std::optional<int> tag(const QAction &item);

// Whether the item is enabled for `source`; also enables or disables it
// and sets its title, check state or visibility where its command has one.
// An item that sends no command is enabled and left as it is.
bool validate(QAction &item, const ViewerMenuValidationSource &source);

// Validates every item of `menu` each time it is about to open, against the
// window `source` names then; without one the window's items are disabled.
void validateOnShow(QMenu &menu, std::function<const ViewerMenuValidationSource *()> source);

} // namespace ViewerMenuValidator

} // namespace tandro
