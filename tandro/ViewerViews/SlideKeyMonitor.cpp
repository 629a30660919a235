/*
 * Watches key presses for one widget and signals a move to the next or previous file. The filter
 * sits on the application object, so it sees a press at the top-level QWindow before a widget
 * does. A press must then pass three tests: the QWindow holds the watched widget, the focus lies
 * within that widget, and the key maps to a move given the modifiers and what the focused widget
 * accepts. The WindowInput helpers serve SwipeHistoryMonitor as well.
 */
#include "tandro/ViewerViews/SlideKeyMonitor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace tandro {

SlideKeyAction SlideKeys::action(int key, Qt::KeyboardModifiers modifiers, bool isEditingText)
{
    // Shift is not in the mask, because Space needs it below; for the other keys it makes no
    // difference, so Shift+Down is still next.
    if (isEditingText || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return SlideKeyAction::ignored;
    switch (key) {
    case Qt::Key_Space:
        return modifiers.testFlag(Qt::ShiftModifier) ? SlideKeyAction::previous : SlideKeyAction::next;
    case Qt::Key_Backspace:
    case Qt::Key_Up:
        return SlideKeyAction::previous;
    case Qt::Key_Down:
        return SlideKeyAction::next;
    default:
        return SlideKeyAction::ignored;
    }
}

bool SlideKeys::isEditingText(const QWidget *focusWidget)
{
    if (!focusWidget)
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(focusWidget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(focusWidget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focusWidget))
        return !plain->isReadOnly();
    // A spin box keeps the focus itself rather than its inner line edit, so the line edit test
    // above does not catch it.
    if (qobject_cast<const QAbstractSpinBox *>(focusWidget))
        return true;
    // A web view's input widget takes input methods exactly while an editable
    // field of the page has the focus.
    return focusWidget->testAttribute(Qt::WA_InputMethodEnabled) &&
           focusWidget->inputMethodQuery(Qt::ImEnabled).toBool();
}

QWidget *WindowInput::topLevelTarget(QObject *watched, const QWidget *window)
{
    if (!window || !watched->isWindowType())
        return nullptr;
    QWidget *topLevel = window->window();
    // Hidden widgets are turned away so that, of several tab pages under one top-level window,
    // those not in front stay silent.
    if (!topLevel || topLevel->windowHandle() != watched || !window->isVisible())
        return nullptr;
    return topLevel;
}

bool WindowInput::ownsFocus(const QWidget *window)
{
    const QWidget *focus = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself and for children in a window of their own, such
    // as a dialog, so only the first needs the extra comparison.
    return focus && (focus == window || window->isAncestorOf(focus));
}

bool WindowInput::containsPoint(const QWidget *window, const QPointF &globalPosition)
{
    return window->rect().contains(window->mapFromGlobal(globalPosition.toPoint()));
}

SlideKeyMonitor::SlideKeyMonitor(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {}

SlideKeyMonitor::~SlideKeyMonitor()
{
    stop();
}

void SlideKeyMonitor::start()
{
    if (m_started)
        return;
    qApp->installEventFilter(this);
    m_started = true;
}

void SlideKeyMonitor::stop()
{
    if (!m_started)
        return;
    qApp->removeEventFilter(this);
    m_started = false;
}

bool SlideKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // topLevelTarget comes before ownsFocus because it also rejects a window that has been
    // destroyed, which ownsFocus would dereference.
    if (event->type() != QEvent::KeyPress || !WindowInput::topLevelTarget(watched, m_window) ||
        !WindowInput::ownsFocus(m_window))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const SlideKeyAction action =
        SlideKeys::action(key->key(), key->modifiers(), SlideKeys::isEditingText(QApplication::focusWidget()));
    if (action == SlideKeyAction::ignored)
        return false;
    emit moveRequested(action);
    // Consuming the press keeps the focused widget from also scrolling or moving its selection.
    return true;
}

} // namespace tandro
