#include "tandro/Windows/ViewerMenuValidator.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitComparisonBaseResolver.h"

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

namespace {

const char *const commandProperty = "viewerCommand";
const char *const tagProperty = "viewerMenuTag";

bool showsCheckMark(ViewerCommand command)
{
    return command == ViewerCommand::selectDisplayMode || command == ViewerCommand::toggleDiffLayout ||
           command == ViewerCommand::selectComparisonTarget;
}

bool validateDisplayModeItem(QAction &item, const ViewerMenuValidationSource &source)
{
    const std::optional<int> itemTag = tag(item);
    const std::optional<ViewerDisplayMode> mode =
        itemTag ? ViewerWindowCommands::segmentForTag(*itemTag) : std::optional<ViewerDisplayMode>();
    if (!mode)
        return false;
    item.setChecked(tandro::isSourceMode(*mode) == tandro::isSourceMode(source.effectiveDisplayMode()));
    return source.capabilities().allowsMode(*mode);
}

bool validateComparisonTargetItem(QAction &item, const ViewerMenuValidationSource &source)
{
    const std::optional<int> itemTag = tag(item);
    const std::optional<GitComparisonTarget> target =
        itemTag ? ComparisonTargetPresentation::target(*itemTag) : std::optional<GitComparisonTarget>();
    const ComparisonMenuState state = source.comparisonMenuState();
    item.setVisible(target && state.selectableTargets.contains(*target));
    item.setChecked(target && *target == state.selectedTarget);
    return target && state.isEnabled;
}

} // namespace

void assign(QAction &item, ViewerCommand command, std::optional<int> itemTag)
{
    item.setProperty(commandProperty, static_cast<int>(command));
    item.setProperty(tagProperty, itemTag ? QVariant(*itemTag) : QVariant());
    if (showsCheckMark(command))
        item.setCheckable(true);
}

std::optional<ViewerCommand> command(const QAction &item)
{
    const QVariant value = item.property(commandProperty);
    if (!value.isValid())
        return std::nullopt;
    return static_cast<ViewerCommand>(value.toInt());
}

std::optional<int> tag(const QAction &item)
{
    const QVariant value = item.property(tagProperty);
    if (!value.isValid())
        return std::nullopt;
    return value.toInt();
}

bool validate(QAction &item, const ViewerMenuValidationSource &source)
{
    const std::optional<ViewerCommand> sent = command(item);
    if (!sent)
        return true;
    const ViewerCapabilities caps = source.capabilities();
    bool enabled = true;
    switch (*sent) {
    case ViewerCommand::toggleSourceView:
        enabled = caps.canToggleSourceMode;
        item.setText(ViewerCommandTitles::sourceView(source.isSourceMode()));
        break;
    case ViewerCommand::toggleLineNumbers:
        enabled = caps.canToggleLineNumbers;
        item.setText(ViewerCommandTitles::lineNumbers(source.showLineNumbers()));
        break;
    case ViewerCommand::selectDisplayMode:
        enabled = validateDisplayModeItem(item, source);
        break;
    case ViewerCommand::toggleDiff: {
        const ViewerDisplayMode mode = source.effectiveDisplayMode();
        enabled = togglingDiff(mode, [caps](ViewerDisplayMode m) { return caps.allowsMode(m); }).has_value();
        item.setText(ViewerCommandTitles::diff(showsDiff(mode)));
        break;
    }
    case ViewerCommand::toggleDiffLayout:
        enabled = caps.canToggleDiffLayout;
        item.setChecked(source.diffLayout() == ViewerDiffBridge::Layout::sideBySide);
        break;
    case ViewerCommand::selectComparisonTarget:
        enabled = validateComparisonTargetItem(item, source);
        break;
    case ViewerCommand::toggleBookmark:
        enabled = caps.canBookmark;
        item.setText(ViewerCommandTitles::bookmark(source.isBookmarked()));
        break;
    case ViewerCommand::toggleSidebar:
        enabled = source.canToggleSidebar();
        break;
    case ViewerCommand::focusSidebar:
        enabled = source.canFocusSidebar();
        break;
    case ViewerCommand::focusContentSurface:
        enabled = true;
        break;
    case ViewerCommand::goBack:
        enabled = source.canGoBack();
        break;
    case ViewerCommand::goForward:
        enabled = source.canGoForward();
        break;
    case ViewerCommand::find:
        enabled = caps.canFind;
        break;
    case ViewerCommand::documentJump:
    case ViewerCommand::findNext:
    case ViewerCommand::findPrevious:
        // The page's find and jump bar: searching, or stepping through jumps.
        enabled = caps.canFind || !caps.availableJumpKinds().isEmpty();
        break;
    case ViewerCommand::printDocument:
        enabled = caps.canPrint;
        break;
    case ViewerCommand::zoomIn:
    case ViewerCommand::zoomOut:
    case ViewerCommand::resetZoom:
        enabled = caps.canZoom;
        break;
    }
    item.setEnabled(enabled);
    return enabled;
}

void validateOnShow(QMenu &menu, std::function<const ViewerMenuValidationSource *()> source)
{
    QPointer<QMenu> guarded(&menu);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [guarded, source = std::move(source)] {
        if (!guarded)
            return;
        const ViewerMenuValidationSource *window = source ? source() : nullptr;
        for (QAction *item : guarded->actions()) {
            if (!command(*item))
                continue;
            if (window)
                validate(*item, *window);
            else
                item->setEnabled(false);
        }
    });
}

} // namespace ViewerMenuValidator

} // namespace tandro
