/*
 * Implements the clock's sleep with a single-shot Qt timer owned by the returned object, so it
 * needs a running event loop.
 */
#include "tandro/Viewer/Clock.h"

#include <QTimer>

#include <cmath>

namespace tandro {

namespace {

class TimerSleep final : public ClockSleep {
public:
    TimerSleep(double seconds, std::function<void()> wake)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [wake = std::move(wake)] { wake(); });
        // Seconds become whole milliseconds, 0.25 giving 250; a negative duration counts as 0 and
        // still wakes through the event loop, not from inside this constructor.
        m_timer.start(int(std::lround(std::max(0.0, seconds) * 1000)));
    }

private:
    QTimer m_timer; // stopping with its owner is the cancellation
};

} // namespace

std::unique_ptr<ClockSleep> ContinuousClock::sleep(double seconds, std::function<void()> wake)
{
    return std::make_unique<TimerSleep>(seconds, std::move(wake));
}

} // namespace tandro
