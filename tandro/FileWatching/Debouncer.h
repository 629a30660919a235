#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tandro {

class WatchQueue;

// Turns a burst of reports into one: the action runs on the queue `delay`
// seconds after the last schedule() of the burst, but no later than
// `maximumWait` seconds after its first, so that a burst that never ends (a
// log being written) still runs now and then.
class Debouncer {
public:
    Debouncer(double delay, WatchQueue &queue, std::optional<double> maximumWait = std::nullopt);
    ~Debouncer();
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    void schedule(std::function<void()> action);
    // The pending action, if any, never runs.
    void cancel();

private:
    struct WorkItem {
        std::function<void()> action;
        bool cancelled = false; // guarded by the debouncer's lock
        uint64_t timerId = 0;
        std::chrono::steady_clock::time_point burstStart;
    };

    double m_delay;
    std::optional<double> m_maximumWait;
    WatchQueue &m_queue;
    std::shared_ptr<WorkItem> m_workItem;
    // Guards m_workItem and every WorkItem::cancelled, so that a cancel from
    // another thread and a run on the queue never both win.
    std::shared_ptr<std::mutex> m_lock;
};

} // namespace tandro
