#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tandro {

// Sums one touchpad gesture's scroll deltas and decides at its end whether
// it was a horizontal swipe: at least 40 points sideways and more sideways
// than up or down. A swipe to the right (positive sum) goes back.
class SwipeAccumulator {
public:
    static constexpr double threshold = 40.0;

    // The history offset the gesture asks for when it ends, else none.
    std::optional<int> handle(Qt::ScrollPhase phase, double deltaX, double deltaY);
    double horizontal() const { return m_horizontal; }
    double vertical() const { return m_vertical; }

private:
    double m_horizontal = 0;
    double m_vertical = 0;
};

// Steps a window's history on a touchpad swipe, on the mouse's back and
// forward buttons and on Alt+Left / Alt+Right. Scrolling without gesture
// phases (mouse wheels, momentum) never navigates, and wheel events are never
// consumed. The window is any widget (a tab page counts). Main thread only.
class SwipeHistoryMonitor : public QObject {
    Q_OBJECT
public:
    explicit SwipeHistoryMonitor(QWidget *window, QObject *parent = nullptr);
    ~SwipeHistoryMonitor() override;

    void start();
    void stop();

signals:
    // A swipe, a back or forward button or key: step the history by `offset`.
    void navigationRequested(int offset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_started = false;
    SwipeAccumulator m_accumulator;
};

} // namespace tandro
