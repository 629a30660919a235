#pragma once

#include <functional>
#include <memory>

namespace tandro {

// A sleep started on a Clock. Destroying it cancels the wake-up: the callback
// never runs afterwards.
class ClockSleep {
public:
    virtual ~ClockSleep() = default;
};

// Measures durations for grace periods and timeouts, so tests can move time
// by hand instead of waiting.
class Clock {
public:
    virtual ~Clock() = default;
    // Calls `wake` on the main thread once `seconds` have passed, unless the
    // returned sleep is destroyed first.
    virtual std::unique_ptr<ClockSleep> sleep(double seconds, std::function<void()> wake) = 0;
};

// Monotonic wall time through the main thread's event loop.
class ContinuousClock final : public Clock {
public:
    std::unique_ptr<ClockSleep> sleep(double seconds, std::function<void()> wake) override;
};

} // namespace tandro
