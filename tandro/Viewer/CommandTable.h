#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <iterator>
#include <optional>

class QAction;

namespace tandro {

// Every command of the menus, the toolbar and the keys, in menu order
// (File, Edit, View, Bookmarks, Window, Help), then the commands without a
// menu item.
enum class Command {
    newTab,
    open,
    quickOpen,
    close,
    printDocument,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    deleteSelection,
    selectAll,
    find,
    findNext,
    findPrevious,
    documentJump,
    settings,
    resetZoom,
    zoomIn,
    zoomOut,
    showRendered,
    showSource,
    toggleDiff,
    toggleDiffLayout,
    compareWithParentBranch,
    compareWithDefaultBranch,
    compareWithHead,
    toggleLineNumbers,
    toggleSidebar,
    focusSidebar,
    focusContentSurface,
    goBack,
    goForward,
    toggleHiddenFiles,
    toggleChangedFilesOnly,
    toggleSidebarTreeLayout,
    toggleFullScreen,
    toggleBookmark,
    showBookmarkManager,
    minimize,
    zoom,
    showPreviousTab,
    showNextTab,
    moveTabToNewWindow,
    mergeAllWindows,
    bringAllToFront,
    featureOverview,
    keyboardShortcuts,
    aiIntegration,
    visitWebsite,
    reportIssue,
    acknowledgements,
    checkForUpdates,
    installCommandLineTool,
    about,
    rotateClockwise,
};

// Who carries a command out, and so where its state and operation are
// written: the application (`AppDelegate`, through `MainMenuHost`), the tab
// window the menu belongs to (`TabGroupCommands`), or the document in that
// window's selected tab (`ViewerWindowCommands`).
enum class CommandScope { application, tabGroup, document };

// One command: what the menus, the toolbar's tool tips and the
// keyboard-shortcuts panel show of it, and where it is carried out.
struct CommandRow {
    Command command;
    const char *titleKey; // the string table's key of its title
    CommandScope scope;
    // The keys of its menu item, the one the menu shows first.
    QList<QKeySequence> keys;
    // Keys that perform it too but belong to the window rather than to the
    // menu item, which does not show them: the tab window's own tab keys,
    // the document area's, the history monitor's.
    QList<QKeySequence> windowKeys = {};
    // Its menu item shows a check mark.
    bool checkable = false;
    // Keys that one of two items answers at a time, the one whose side is
    // not shown: one key switches between them. Validation hands them over
    // (`CommandState::keys`).
    QList<QKeySequence> switchKeys = {};
};

// How an item of a command shows now. Parts left unset stay as they are; a
// hidden item is disabled too, so that its key does nothing.
struct CommandState {
    bool enabled = true;
    // On or off: the check mark of an item that shows one, the pressed
    // state of a toolbar toggle.
    std::optional<bool> checked;
    std::optional<QString> title;
    std::optional<bool> visible;
    // The keys its item answers now, for an item whose keys follow the state.
    std::optional<QList<QKeySequence>> keys;

    static CommandState disabled() { return CommandState{false}; }
    friend bool operator==(const CommandState &, const CommandState &) = default;
};

// What carries out commands of one scope and tells how their items show.
class CommandPerforming {
public:
    virtual ~CommandPerforming() = default;
    // How the items of `commands` show now, in their order, from one look at
    // the state: a menu bar asks for dozens at once.
    virtual QList<CommandState> commandStates(const QList<Command> &commands) const = 0;
    // False when the command is not this one's or its condition failed, and
    // nothing was done.
    virtual bool perform(Command command) = 0;
};

// The entry of `command` in a scope's table whose entries each name their
// command; none when the table has none for it.
template <typename Entries>
auto findCommandEntry(const Entries &entries, Command command) -> decltype(&*std::begin(entries))
{
    for (const auto &entry : entries) {
        if (entry.command == command)
            return &entry;
    }
    return nullptr;
}

namespace CommandTable {

const QList<CommandRow> &rows();
const CommandRow &row(Command command);
// The keys of its menu item, its switch keys, then its window keys.
QList<QKeySequence> allKeys(Command command);
// Every key as the keyboard-shortcuts lists write it ("Ctrl+G / F3"); empty
// for a command without keys.
QString keysText(Command command);
// The first key as the menu shows it ("Ctrl+L"); empty without one.
QString shortcutText(Command command);
// A tool tip that names the command's first key: "Show Line Numbers (Ctrl+L)".
QString toolTip(const QString &title, Command command);

} // namespace CommandTable

// The command a menu item or action sends; marking it also makes the item
// checkable when the command's row says so.
void setCommand(QAction &item, Command command);
std::optional<Command> commandOf(const QAction &item);
// Shows `state` on the item: its keys, visibility, check mark (where it
// shows one), title, then whether it is enabled.
void applyCommandState(QAction &item, const CommandState &state);

} // namespace tandro
