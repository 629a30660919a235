/*
 * Lets a test drive timed waits by hand: sleep() files an entry due at the current time plus the
 * delay, advance() fires those that are due, and dropping the returned handle cancels its entry
 * through the shared done flag.
 */
#pragma once

#include "tandro/Viewer/Clock.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tandro::test {

// A clock that moves only when the test says so.
class ManualClock final : public Clock {
public:
    std::unique_ptr<ClockSleep> sleep(double seconds, std::function<void()> wake) override
    {
        auto entry = std::make_shared<Entry>(Entry{m_now + seconds, std::move(wake)});
        m_entries.push_back(entry);
        return std::make_unique<Sleep>(entry);
    }

    // Moves time on and wakes every sleep that is due, in the order due.
    void advance(double seconds)
    {
        // Time jumps to the end before any wake runs, so a one-second sleep restarted from its own
        // wake during advance(10) fires once, not ten times.
        m_now += seconds;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto &entry : m_entries) {
                // The slack absorbs rounding: ten steps of 0.1 sum to 0.9999999999999999, which
                // must still wake a one-second sleep.
                if (!entry->done && entry->due <= m_now + 1e-9 && (!next || entry->due < next->due))
                    next = entry;
            }
            if (!next)
                return;
            next->done = true;
            const auto wake = next->wake;
            wake();
        }
    }

    int pendingCount() const
    {
        return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto &e) { return !e->done; }));
    }

private:
    struct Entry {
        double due = 0;
        std::function<void()> wake;
        bool done = false;
    };
    struct Sleep final : ClockSleep {
        explicit Sleep(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        ~Sleep() override { entry->done = true; }
        std::shared_ptr<Entry> entry;
    };

    double m_now = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace tandro::test
