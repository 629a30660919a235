#pragma once

#include <ctime>

namespace tandro {

// Interrupts a blocking call of the calling thread after a time: a timer of
// that thread sends it a signal whose handler does nothing and is installed
// without SA_RESTART, so an open(), read() or flock() waiting then fails with
// EINTR. The signal comes again every `intervalMs` after the first, so one
// that arrives just before the call begins does not leave it waiting for
// good. Git's reads (GitReadBound) and the wait for the settings lock use it.
//
// Armed for as long as the object lives; construct it on the thread that
// waits. Not armed when another part of the process already handles the
// signal or no timer can be made: then the call waits as it would without.
class ThreadInterruptTimer {
public:
    ThreadInterruptTimer(long firstMs, long intervalMs);
    ~ThreadInterruptTimer();
    ThreadInterruptTimer(const ThreadInterruptTimer &) = delete;
    ThreadInterruptTimer &operator=(const ThreadInterruptTimer &) = delete;

private:
    bool m_armed = false;
    timer_t m_timer{};
};

} // namespace tandro
