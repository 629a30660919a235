#pragma once

#include "tandro/Viewer/Clock.h"

#include <functional>
#include <memory>

namespace tandro {

// The grace period between "the shown file is missing" and closing its
// window: editors that save by deleting and rewriting, and files restored
// from the trash, get time to come back.
class FileGoneWatchdog {
public:
    FileGoneWatchdog(std::shared_ptr<Clock> clock, double gracePeriod);

    // Replaces any pending confirmation; `confirm` runs on the main thread
    // after the grace period unless cancel() or another schedule() comes first.
    void schedule(std::function<void()> confirm);
    void cancel();

    bool isPending() const { return m_pending; }
    // Moves on with every schedule() and cancel(): a confirmation that waits
    // for an answer from elsewhere compares it to know it still stands.
    unsigned round() const { return m_round; }

private:
    std::shared_ptr<Clock> m_clock;
    double m_gracePeriod;
    std::unique_ptr<ClockSleep> m_sleep;
    bool m_pending = false;
    unsigned m_round = 0;
};

} // namespace tandro
