#include "tandro/Viewer/FileGoneWatchdog.h"

namespace tandro {

FileGoneWatchdog::FileGoneWatchdog(std::shared_ptr<Clock> clock, double gracePeriod)
    : m_clock(std::move(clock)), m_gracePeriod(gracePeriod)
{}

void FileGoneWatchdog::schedule(std::function<void()> confirm)
{
    cancel();
    m_pending = true;
    m_sleep = m_clock->sleep(m_gracePeriod, [this, confirm = std::move(confirm)] {
        m_pending = false;
        // A copy: the confirmation may close the owner and with it this
        // watchdog and the sleep holding the original.
        const std::function<void()> run = confirm;
        run();
    });
}

void FileGoneWatchdog::cancel()
{
    m_pending = false;
    ++m_round;
    m_sleep.reset();
}

} // namespace tandro
