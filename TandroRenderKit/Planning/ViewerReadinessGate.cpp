/*
 * Runs page work now or queues it until the page is ready.
 */
#include "TandroRenderKit/Planning/ViewerReadinessGate.h"

namespace tandro {

void ViewerReadinessGate::run(std::function<void()> work)
{
    if (m_isReady) {
        work();
        return;
    }
    m_pendingWork.append(std::move(work));
}

void ViewerReadinessGate::markReady()
{
    m_isReady = true;
    // Emptied first, so work queued meanwhile cannot alter the list being walked.
    const QList<std::function<void()>> work = std::exchange(m_pendingWork, {});
    for (const auto &w : work)
        w();
}

} // namespace tandro
