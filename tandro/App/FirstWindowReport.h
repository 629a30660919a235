#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace tandro {

class ViewerWindowController;

// Tells once when a viewer window is on screen with its page drawn and its
// sidebar listed: what a measurement of the start-up waits for, and the
// windows behind a restored session's front one.
namespace FirstWindowReport {
void watch(ViewerWindowController *controller, std::function<void()> report);
// The line the application writes to standard error when asked to
// (TANDRO_REPORT_FIRST_WINDOW set).
inline constexpr const char *line = "tandro: first window shown";
// The line for each viewer window opened after the launch.
inline constexpr const char *laterLine = "tandro: window shown";

// The longest time the main loop did not come round, from its first turn:
// a timer due every few milliseconds notes how late it fires.
class StallWatch final : public QTimer {
public:
    explicit StallWatch(QObject *parent);
    qint64 longestStallMs() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
};
StallWatch *watchStalls(QObject *parent);
// The line with the longest stall in milliseconds after it, written when
// asked (TANDRO_REPORT_STALLS set).
inline constexpr const char *stallLine = "tandro: longest main-thread stall ms ";
} // namespace FirstWindowReport

} // namespace tandro
