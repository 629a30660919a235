/*
 * Each schedule() replaces the waiting item and its timer with new ones, so only the last action
 * of a burst runs. The shared lock and the item's cancelled flag decide between a run and a
 * cancel.
 */
#include "tandro/FileWatching/Debouncer.h"

#include "tandro/FileWatching/WatchQueue.h"

#include <algorithm>

namespace tandro {

Debouncer::Debouncer(double delay, WatchQueue &queue, std::optional<double> maximumWait)
    : m_delay(delay), m_maximumWait(maximumWait), m_queue(queue), m_lock(std::make_shared<std::mutex>())
{}

Debouncer::~Debouncer()
{
    cancel();
}

void Debouncer::schedule(std::function<void()> action)
{
    auto item = std::make_shared<WorkItem>();
    item->action = std::move(action);
    const auto now = std::chrono::steady_clock::now();
    item->burstStart = now;
    double delay = m_delay;
    {
        std::lock_guard lock(*m_lock);
        if (m_workItem) {
            // A run sets cancelled too, so after it the next schedule() starts a new burst.
            if (!m_workItem->cancelled) // still waiting: the burst goes on
                item->burstStart = m_workItem->burstStart;
            m_workItem->cancelled = true;
            m_queue.cancelTimer(m_workItem->timerId);
        }
        m_workItem = item;
    }
    if (m_maximumWait) {
        const double waited = std::chrono::duration<double>(now - item->burstStart).count();
        // With a delay of 0.5 and a maximum of 2, a burst 1.8 seconds old gets 0.2, and one past 2
        // gets 0.
        delay = std::clamp(*m_maximumWait - waited, 0.0, m_delay);
    }
    // The timer holds the item and the lock, not the debouncer, so a debouncer
    // destroyed meanwhile leaves nothing dangling.
    const uint64_t timerId = m_queue.postAfter(delay, [item, lockHolder = m_lock] {
        std::function<void()> action;
        {
            std::lock_guard lock(*lockHolder);
            if (item->cancelled)
                return;
            item->cancelled = true; // runs once
            action = std::move(item->action);
        }
        // Called without the lock, which schedule() and cancel() take: an action may call either.
        action();
    });
    std::lock_guard lock(*m_lock);
    item->timerId = timerId;
}

// An action already taken out of its item is neither stopped nor waited for.
void Debouncer::cancel()
{
    std::lock_guard lock(*m_lock);
    if (!m_workItem)
        return;
    m_workItem->cancelled = true;
    m_queue.cancelTimer(m_workItem->timerId);
    m_workItem.reset();
}

} // namespace tandro
