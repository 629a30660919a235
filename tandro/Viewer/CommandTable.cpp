/*
 * Holds the table of the application's commands and ties commands to menu actions. The table is
 * built on first use, and the lookups, the shortcut texts and the tooltips read from it, so a key
 * is changed in one place. An action is tagged with its command by setCommand, commandOf reads the
 * tag back, and applyCommandState later brings the action in line with the present state. The row
 * order matters, because a command's numeric value is its index in the table.
 */
#include "tandro/Viewer/CommandTable.h"

#include "tandro/Viewer/ShortcutKey.h"

#include <QAction>
#include <QVariant>

namespace tandro {

namespace {

// The name of the dynamic property under which an action carries its command; setCommand writes it
// and commandOf reads it.
const char *const commandProperty = "command";

QKeySequence ctrl(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | key);
}

// Qt reports Shift+Tab as Key_Backtab, which is why the row for the previous tab passes Backtab
// here and not Tab.
QKeySequence ctrlShift(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | key);
}

// What the other platform writes with its control and command keys together.
QKeySequence metaCtrl(Qt::Key key)
{
    // Outside macOS, Qt::META is the Super or Windows key and Qt::CTRL the Control key.
    return QKeySequence(Qt::META | Qt::CTRL | key);
}

// A new row goes to the same place its command has in the enumeration, since row() looks it up by
// position. The fields are positional too: after the scope come the keys, then where needed the
// window keys, the checkable flag and the switch keys, so a row that sets just the flag passes {}
// for the window keys. The order within a key list counts as well: the first key is the one shown
// in tooltips.
QList<CommandRow> makeRows()
{
    using S = CommandScope;
    using C = Command;
    return {
        // File
        {C::newTab, "menu.file.newTab", S::application, {ctrl(Qt::Key_T)}},
        {C::open, "menu.file.open", S::application, {ctrl(Qt::Key_O)}},
        {C::quickOpen, "menu.file.quickOpen", S::application, {ctrl(Qt::Key_P)}},
        {C::close, "menu.file.close", S::tabGroup, {ctrl(Qt::Key_W)}},
        // Ctrl+P is quick open's.
        {C::printDocument, "menu.file.print", S::document, {ctrlShift(Qt::Key_P)}},
        {C::quit, "menu.file.quit", S::application, {ctrl(Qt::Key_Q)}},
        // Edit
        {C::undo, "menu.edit.undo", S::tabGroup, {ctrl(Qt::Key_Z)}},
        {C::redo, "menu.edit.redo", S::tabGroup, {ctrlShift(Qt::Key_Z)}},
        {C::cut, "menu.edit.cut", S::tabGroup, {ctrl(Qt::Key_X)}},
        {C::copy, "menu.edit.copy", S::tabGroup, {ctrl(Qt::Key_C)}},
        {C::paste, "menu.edit.paste", S::tabGroup, {ctrl(Qt::Key_V)}},
        {C::deleteSelection, "menu.edit.delete", S::tabGroup, {}},
        {C::selectAll, "menu.edit.selectAll", S::tabGroup, {ctrl(Qt::Key_A)}},
        {C::find, "menu.edit.find", S::document, {ctrl(Qt::Key_F)}},
        // F3 and Shift+F3 as well, as this desktop's other applications have them.
        {C::findNext, "menu.edit.findNext", S::document, {ctrl(Qt::Key_G), QKeySequence(Qt::Key_F3)}},
        {C::findPrevious,
         "menu.edit.findPrevious",
         S::document,
         {ctrlShift(Qt::Key_G), QKeySequence(Qt::SHIFT | Qt::Key_F3)}},
        {C::documentJump, "menu.edit.jump", S::document, {ctrlShift(Qt::Key_F)}},
        {C::settings, "menu.app.settings", S::application, {ctrl(Qt::Key_Comma)}},
        // View
        {C::resetZoom, "menu.view.actualSize", S::document, {ctrl(Qt::Key_0)}},
        // Ctrl+= too: the plus sign needs Shift on most keyboards.
        {C::zoomIn, "menu.view.zoomIn", S::document, {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)}},
        {C::zoomOut, "menu.view.zoomOut", S::document, {ctrl(Qt::Key_Minus)}},
        // Ctrl+U switches between the two: the item of the side not shown
        // takes it.
        {C::showRendered, "menu.view.showRendered", S::document, {ctrl(Qt::Key_1)}, {}, true, {ctrl(Qt::Key_U)}},
        {C::showSource, "menu.view.showSource", S::document, {ctrl(Qt::Key_2)}, {}, true, {ctrl(Qt::Key_U)}},
        {C::toggleDiff, "menu.view.showDiff", S::document, {ctrl(Qt::Key_3)}},
        {C::toggleDiffLayout, "menu.view.diffSideBySide", S::document, {ctrl(Qt::Key_Backslash)}, {}, true},
        {C::compareWithParentBranch, "toolbar.mode.diff.target.parentBranch", S::document, {}, {}, true},
        {C::compareWithDefaultBranch, "toolbar.mode.diff.target.defaultBranch", S::document, {}, {}, true},
        {C::compareWithHead, "toolbar.mode.diff.target.head", S::document, {}, {}, true},
        {C::toggleLineNumbers, "menu.view.showLineNumbers", S::document, {ctrl(Qt::Key_L)}},
        // F9 first, the side pane's key on this desktop, which the menu shows.
        {C::toggleSidebar, "menu.view.toggleSidebar", S::document, {QKeySequence(Qt::Key_F9), ctrl(Qt::Key_S)}},
        {C::focusSidebar, "menu.view.focusSidebar", S::document, {ctrl(Qt::Key_Left)}},
        {C::focusContentSurface, "menu.view.focusContent", S::document, {ctrl(Qt::Key_Right)}},
        // Alt+Left and Alt+Right step through the history over the whole tab
        // page (`SwipeHistoryMonitor`).
        {C::goBack,
         "menu.view.goBack",
         S::document,
         {ctrl(Qt::Key_BracketLeft)},
         {QKeySequence(Qt::ALT | Qt::Key_Left)}},
        {C::goForward,
         "menu.view.goForward",
         S::document,
         {ctrl(Qt::Key_BracketRight)},
         {QKeySequence(Qt::ALT | Qt::Key_Right)}},
        // The sidebar's display settings; hidden files says Show or Hide.
        {C::toggleHiddenFiles, "menu.view.showHiddenFiles", S::application, {metaCtrl(Qt::Key_H)}},
        {C::toggleChangedFilesOnly, "menu.view.showChangedFilesOnly", S::application, {metaCtrl(Qt::Key_G)}, {}, true},
        {C::toggleSidebarTreeLayout, "menu.view.sidebarTreeLayout", S::application, {metaCtrl(Qt::Key_T)}, {}, true},
        // The desktops keep Super for themselves: F11 first, as this
        // desktop's applications have it.
        {C::toggleFullScreen,
         "menu.view.enterFullScreen",
         S::tabGroup,
         {QKeySequence(Qt::Key_F11), metaCtrl(Qt::Key_F)},
         {},
         true},
        // Bookmarks
        {C::toggleBookmark, "menu.bookmarks.add", S::document, {ctrl(Qt::Key_D)}},
        {C::showBookmarkManager, "menu.bookmarks.edit", S::application, {ctrlShift(Qt::Key_D)}},
        // Window; the tab keys are the tab window's own (`TabGroupWindow`).
        {C::minimize, "menu.window.minimize", S::tabGroup, {ctrl(Qt::Key_M)}},
        {C::zoom, "menu.window.zoom", S::tabGroup, {}},
        {C::showPreviousTab,
         "menu.window.showPreviousTab",
         S::tabGroup,
         {},
         {ctrlShift(Qt::Key_Backtab), ctrl(Qt::Key_PageUp)}},
        {C::showNextTab, "menu.window.showNextTab", S::tabGroup, {}, {ctrl(Qt::Key_Tab), ctrl(Qt::Key_PageDown)}},
        {C::moveTabToNewWindow, "menu.window.moveTabToNewWindow", S::tabGroup, {}},
        {C::mergeAllWindows, "menu.window.mergeAllWindows", S::tabGroup, {}},
        {C::bringAllToFront, "menu.window.bringAllToFront", S::tabGroup, {}},
        // Help
        {C::featureOverview, "menu.help.featureOverview", S::application, {}},
        {C::keyboardShortcuts, "menu.help.keyboardShortcuts", S::application, {}},
        {C::aiIntegration, "menu.help.aiIntegration", S::application, {}},
        {C::visitWebsite, "menu.help.visitWebsite", S::application, {ctrl(Qt::Key_Question)}},
        {C::reportIssue, "menu.help.githubIssues", S::application, {}},
        {C::acknowledgements, "menu.help.ossAcknowledgements", S::application, {}},
        {C::checkForUpdates, "menu.app.checkForUpdates", S::application, {}},
        {C::installCommandLineTool, "menu.app.installCLI", S::application, {}},
        {C::about, "menu.app.about", S::application, {}},
        // No menu item: the document area answers its key.
        {C::rotateClockwise, "viewer.pdf.rotateClockwise", S::document, {}, {ctrl(Qt::Key_R)}},
    };
}

QString keyText(const QKeySequence &key)
{
    // Looks at the first combination of a sequence alone, which is enough because the table has no
    // multi-step shortcuts. The sequence must not be empty.
    const QKeyCombination combination = key[0];
    return ShortcutKey::fromKey(int(combination.key()), combination.keyboardModifiers()).displayName();
}

} // namespace

namespace CommandTable {

const QList<CommandRow> &rows()
{
    // Built at the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const QList<CommandRow> table = makeRows();
    return table;
}

const CommandRow &row(Command command)
{
    // The rows are in the order of the enumeration.
    const QList<CommandRow> &table = rows();
    const auto index = static_cast<qsizetype>(command);
    // Catches a row out of place in debug builds. Where asserts are compiled out, a misplaced row
    // would quietly hand back another command's text and keys.
    Q_ASSERT(index < table.size() && table[index].command == command);
    return table[index];
}

QList<QKeySequence> allKeys(Command command)
{
    const CommandRow &found = row(command);
    // The order decides what shortcutText picks. showSource gives Ctrl+2 and then Ctrl+U;
    // showNextTab has no keys of its own, so its window key Ctrl+Tab comes first.
    return found.keys + found.switchKeys + found.windowKeys;
}

// For findNext this names Ctrl+G and F3 with " / " between them; a command without keys gives an
// empty text.
QString keysText(Command command)
{
    QStringList names;
    for (const QKeySequence &key : allKeys(command))
        names.append(keyText(key));
    return names.join(QStringLiteral(" / "));
}

// Names just the first key: for toggleSidebar that is F9, although Ctrl+S works too.
QString shortcutText(Command command)
{
    const QList<QKeySequence> keys = allKeys(command);
    return keys.isEmpty() ? QString() : keyText(keys.constFirst());
}

QString toolTip(const QString &title, Command command)
{
    const QString key = shortcutText(command);
    // A command without a key, such as deleteSelection, gets the bare title and no empty brackets.
    return key.isEmpty() ? title : title + QStringLiteral(" (") + key + QLatin1Char(')');
}

} // namespace CommandTable

void setCommand(QAction &item, Command command)
{
    // Stored as an int, the form commandOf converts back from.
    item.setProperty(commandProperty, static_cast<int>(command));
    // Has to be set before applyCommandState can tick the item, as that skips items that are not
    // checkable.
    if (CommandTable::row(command).checkable)
        item.setCheckable(true);
}

std::optional<Command> commandOf(const QAction &item)
{
    const QVariant value = item.property(commandProperty);
    // An action that was never tagged has no such property. Without this test toInt() would give
    // 0, which is newTab, the first command.
    if (!value.isValid())
        return std::nullopt;
    return static_cast<Command>(value.toInt());
}

// The optional fields of the state change the item just where they are set, so a caller can leave
// the text or the keys alone. The enabled flag is not optional and is applied on each call.
void applyCommandState(QAction &item, const CommandState &state)
{
    // A list that is present but empty takes the item's shortcuts away, while no list leaves them
    // as they are.
    if (state.keys && item.shortcuts() != *state.keys)
        item.setShortcuts(*state.keys);
    if (state.visible)
        item.setVisible(*state.visible);
    // setChecked emits toggled but not triggered, so bringing the tick up to date does not run a
    // handler connected to triggered.
    if (state.checked && item.isCheckable())
        item.setChecked(*state.checked);
    if (state.title)
        item.setText(*state.title);
    item.setEnabled(state.enabled);
}

} // namespace tandro
