/*
 * Filters the application's events for wheel, mouse button and key presses meant for one widget
 * and turns them into history offsets, -1 for back and 1 for forward. Wheel events feed
 * SwipeAccumulator, which answers only when a gesture ends, while a button or key press answers at
 * once. Wheel and mouse input belongs to the window under the pointer, key input to the one with
 * the focus.
 */
#include "tandro/ViewerViews/SwipeHistoryMonitor.h"

#include "tandro/ViewerViews/SlideKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace tandro {

std::optional<int> SwipeAccumulator::handle(Qt::ScrollPhase phase, double deltaX, double deltaY)
{
    // The end event's delta is not counted: the gesture is over.
    switch (phase) {
    // Starting from zero also drops what is left of a gesture whose end never arrived here, for
    // instance because the pointer had moved off the window.
    case Qt::ScrollBegin:
        m_horizontal = 0;
        m_vertical = 0;
        return std::nullopt;
    case Qt::ScrollUpdate:
        m_horizontal += deltaX;
        m_vertical += deltaY;
        return std::nullopt;
    case Qt::ScrollEnd: {
        std::optional<int> offset;
        // Sums of -50 across and 20 down give 1, and 50 across gives -1. With 40 both ways there
        // is no swipe, since the sideways sum must be strictly larger.
        if (std::abs(m_horizontal) >= threshold && std::abs(m_horizontal) > std::abs(m_vertical))
            offset = m_horizontal > 0 ? -1 : 1;
        m_horizontal = 0;
        m_vertical = 0;
        return offset;
    }
    default:
        return std::nullopt;
    }
}

SwipeHistoryMonitor::SwipeHistoryMonitor(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {}

SwipeHistoryMonitor::~SwipeHistoryMonitor()
{
    stop();
}

void SwipeHistoryMonitor::start()
{
    if (m_started)
        return;
    qApp->installEventFilter(this);
    m_started = true;
}

void SwipeHistoryMonitor::stop()
{
    if (!m_started)
        return;
    qApp->removeEventFilter(this);
    m_started = false;
}

bool SwipeHistoryMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
        return false;
    if (!WindowInput::topLevelTarget(watched, m_window))
        return false;

    if (type == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (!WindowInput::containsPoint(m_window, wheel->globalPosition()))
            return false;
        // Precise deltas where the desktop gives them; degrees otherwise.
        const QPointF delta =
            wheel->pixelDelta().isNull() ? QPointF(wheel->angleDelta()) / 8.0 : QPointF(wheel->pixelDelta());
        // Angle deltas come in eighths of a degree, so 120 counts as 15 and three such updates, 45
        // in all, pass the threshold of 40.
        if (const std::optional<int> offset = m_accumulator.handle(wheel->phase(), delta.x(), delta.y()))
            emit navigationRequested(*offset);
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::BackButton && mouse->button() != Qt::ForwardButton)
            return false;
        if (!WindowInput::containsPoint(m_window, mouse->globalPosition()))
            return false;
        emit navigationRequested(mouse->button() == Qt::BackButton ? -1 : 1);
        return true;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    // Arrow keys can carry the keypad modifier, as they do on macOS, and would fail the exact
    // comparison below. Alt has to be the only other modifier, so Alt+Shift+Left passes through.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::AltModifier || (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right))
        return false;
    if (!WindowInput::ownsFocus(m_window))
        return false;
    emit navigationRequested(key->key() == Qt::Key_Left ? -1 : 1);
    return true;
}

} // namespace tandro
