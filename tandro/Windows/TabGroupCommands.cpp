#include "tandro/Windows/TabGroupCommands.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEngineView>

namespace tandro {

namespace TabGroupCommands {

namespace {

struct Entry {
    Command command;
    // How its item shows; none: enabled as built.
    CommandState (*state)(const TabGroupWindow *group);
    void (*perform)(TabGroupWindow &group);
};

// The widget with the keyboard focus, when it is in `group`.
QWidget *focusIn(const TabGroupWindow &group)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == &group ? focus : nullptr;
}

// The web view around the focus, if the focus is in one.
QWebEngineView *webViewAround(QWidget *focus, const TabGroupWindow &group)
{
    for (QWidget *w = focus; w && w != &group; w = w->parentWidget()) {
        if (auto *web = qobject_cast<QWebEngineView *>(w))
            return web;
    }
    return nullptr;
}

// Whether the widget with the keyboard focus in the window takes typed
// text: a field that is not read-only, or a field of the page (its find
// and jump bars), for which the engine turns text input on. A document
// itself edits nothing; copying from it and selecting it stay.
bool focusEdits(const TabGroupWindow *group)
{
    QWidget *focus = group ? focusIn(*group) : nullptr;
    if (!focus)
        return false;
    // Menus opened from the keyboard (Alt and a letter) hold the focus
    // meanwhile and give it back after: what it was is not known here.
    if (qobject_cast<QMenuBar *>(focus))
        return true;
    if (const auto *line = qobject_cast<QLineEdit *>(focus))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<QTextEdit *>(focus))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return !plain->isReadOnly();
    return webViewAround(focus, *group) && focus->inputMethodQuery(Qt::ImEnabled).toBool();
}

CommandState editingState(const TabGroupWindow *group)
{
    return CommandState{focusEdits(group)};
}

// A text command goes to the widget with the keyboard focus in the window:
// the page's own editing command for a web view, the widget's slot
// otherwise (the sidebar's filter field).
void edit(TabGroupWindow &group, QWebEnginePage::WebAction pageAction, const char *slot)
{
    QWidget *focus = focusIn(group);
    if (!focus)
        return;
    if (QWebEngineView *web = webViewAround(focus, group)) {
        web->triggerPageAction(pageAction);
        return;
    }
    // Widgets without the slot (lists, buttons) have nothing to edit.
    if (focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

// Delete has no page action: the focused widget gets the key.
void deleteSelection(TabGroupWindow &group)
{
    QWidget *focus = focusIn(group);
    if (!focus)
        return;
    if (webViewAround(focus, group)) {
        QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
}

int tabCount(const TabGroupWindow *group)
{
    return group ? group->count() : 0;
}

// Another window whose tabs could join this one.
bool canMerge(const TabGroupWindow *group)
{
    if (!group || !group->allowsTabbing())
        return false;
    for (TabGroupWindow *other : shownWindows()) {
        if (other != group && other->allowsTabbing())
            return true;
    }
    return false;
}

const QList<Entry> &entries()
{
    using C = Command;
    using G = const TabGroupWindow *;
    static const QList<Entry> table{
        {C::close, [](G group) { return CommandState{tabCount(group) > 0}; },
         [](TabGroupWindow &group) { group.closeSelectedTab(); }},
        {C::undo, editingState, [](TabGroupWindow &group) { edit(group, QWebEnginePage::Undo, "undo"); }},
        {C::redo, editingState, [](TabGroupWindow &group) { edit(group, QWebEnginePage::Redo, "redo"); }},
        {C::cut, editingState, [](TabGroupWindow &group) { edit(group, QWebEnginePage::Cut, "cut"); }},
        {C::copy, nullptr, [](TabGroupWindow &group) { edit(group, QWebEnginePage::Copy, "copy"); }},
        {C::paste, editingState, [](TabGroupWindow &group) { edit(group, QWebEnginePage::Paste, "paste"); }},
        {C::deleteSelection, editingState, deleteSelection},
        {C::selectAll, nullptr, [](TabGroupWindow &group) { edit(group, QWebEnginePage::SelectAll, "selectAll"); }},
        {C::toggleFullScreen,
         [](G group) {
             const bool fullScreen = group && group->isFullScreen();
             CommandState state;
             state.checked = fullScreen;
             state.title = localized(fullScreen ? "menu.view.exitFullScreen" : "menu.view.enterFullScreen");
             return state;
         },
         [](TabGroupWindow &group) {
             if (group.isFullScreen())
                 group.showNormal();
             else
                 group.showFullScreen();
         }},
        {C::minimize, nullptr, [](TabGroupWindow &group) { group.showMinimized(); }},
        {C::zoom, nullptr,
         [](TabGroupWindow &group) {
             if (group.isMaximized())
                 group.showNormal();
             else
                 group.showMaximized();
         }},
        {C::showPreviousTab, [](G group) { return CommandState{tabCount(group) > 1}; },
         [](TabGroupWindow &group) { group.selectPreviousTab(); }},
        {C::showNextTab, [](G group) { return CommandState{tabCount(group) > 1}; },
         [](TabGroupWindow &group) { group.selectNextTab(); }},
        {C::moveTabToNewWindow, [](G group) { return CommandState{tabCount(group) > 1}; },
         [](TabGroupWindow &group) {
             if (ViewerDocumentWindow *window = group.selectedWindow())
                 group.moveToNewGroup(window);
         }},
        {C::mergeAllWindows, [](G group) { return CommandState{canMerge(group)}; },
         [](TabGroupWindow &group) {
             if (!group.allowsTabbing())
                 return;
             ViewerDocumentWindow *selected = group.selectedWindow();
             for (TabGroupWindow *other : shownWindows()) {
                 if (other == &group || !other->allowsTabbing())
                     continue;
                 for (ViewerDocumentWindow *window : other->windows())
                     group.addWindow(window);
             }
             group.selectWindow(selected);
         }},
        {C::bringAllToFront, nullptr,
         [](TabGroupWindow &group) {
             for (TabGroupWindow *other : shownWindows()) {
                 if (other != &group)
                     other->raise();
             }
             group.raise();
             group.activateWindow();
         }},
    };
    return table;
}

} // namespace

CommandState state(Command command, const TabGroupWindow *group)
{
    const Entry *found = findCommandEntry(entries(), command);
    return found && found->state ? found->state(group) : CommandState();
}

bool perform(Command command, TabGroupWindow &group)
{
    const Entry *found = findCommandEntry(entries(), command);
    if (!found)
        return false;
    found->perform(group);
    return true;
}

QList<TabGroupWindow *> shownWindows()
{
    QList<TabGroupWindow *> groups;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *group = qobject_cast<TabGroupWindow *>(top);
        if (group && group->isVisible() && group->count() > 0)
            groups.append(group);
    }
    return groups;
}

} // namespace TabGroupCommands

} // namespace tandro
