#pragma once

#include <QList>

#include <functional>

namespace tandro {

// Holds work back until the page has loaded. Main thread only.
class ViewerReadinessGate {
public:
    bool isReady() const { return m_isReady; }
    // Closing is writing false; only direct HTML mode does it.
    void setReady(bool ready) { m_isReady = ready; }

    // Runs the work at once when the gate is open, otherwise queues it.
    void run(std::function<void()> work);
    // Opens the gate and runs the queued work in queue order; work queued
    // while draining runs at once because the gate is already open.
    void markReady();

    qsizetype pendingCount() const { return m_pendingWork.size(); }

private:
    bool m_isReady = false;
    QList<std::function<void()>> m_pendingWork;
};

} // namespace tandro
