#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tandro {

// What a key does in a slide window.
enum class SlideKeyAction { next, previous, ignored };

namespace SlideKeys {
// Space (Shift+Space back), Backspace, Up and Down step through the files;
// nothing while Ctrl, Alt or Meta is held or text is being edited.
SlideKeyAction action(int key, Qt::KeyboardModifiers modifiers, bool isEditingText);
// True when the focused widget takes typed text: line edits, editable text
// views, and editable fields inside a web page (they accept input methods).
bool isEditingText(const QWidget *focusWidget);
} // namespace SlideKeys

// Turns the slide keys pressed in one window into moves to the next or
// previous file. The window is any widget: a tab page of a tab group counts
// as a window of its own. Main thread only.
class SlideKeyMonitor : public QObject {
    Q_OBJECT
public:
    explicit SlideKeyMonitor(QWidget *window, QObject *parent = nullptr);
    ~SlideKeyMonitor() override;

    void start();
    void stop();

signals:
    // A slide key was pressed in the window (and consumed).
    void moveRequested(SlideKeyAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_started = false;
};

// Whether an event that reached a top-level QWindow is meant for `window`
// (a widget inside it): the window system delivers each input event once to
// the top-level window, before any widget sees it.
namespace WindowInput {
QWidget *topLevelTarget(QObject *watched, const QWidget *window);
bool ownsFocus(const QWidget *window);
bool containsPoint(const QWidget *window, const QPointF &globalPosition);
} // namespace WindowInput

} // namespace tandro
