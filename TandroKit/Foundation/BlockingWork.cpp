/*
 * Keeps one thread pool per work priority and lets a caller wait until they are idle. The first
 * request creates all the pools together, and later requests get the same ones.
 */
#include "TandroKit/Foundation/BlockingWork.h"

#include <QThread>

#include <algorithm>

namespace tandro {

namespace {

QThreadPool *makePool(int maxThreads, QThread::Priority priority)
{
    auto *pool = new QThreadPool(); // lives for the process; threads end with it
    pool->setMaxThreadCount(maxThreads);
    pool->setThreadPriority(priority);
    return pool;
}

} // namespace

QThreadPool *blockingWorkPool(WorkPriority priority)
{
    static const int cores = std::max(2, QThread::idealThreadCount());
    // Never fewer than two threads, so one slow job does not hold up its whole pool: 8 cores give
    // 4 utility threads, 2 cores still give 2.
    static QThreadPool *const utility = makePool(std::max(2, cores / 2), QThread::LowPriority);
    static QThreadPool *const userInitiated = makePool(std::max(2, cores), QThread::NormalPriority);
    static QThreadPool *const transform = makePool(2, QThread::LowPriority);
    switch (priority) {
    case WorkPriority::utility:
        return utility;
    case WorkPriority::userInitiated:
        return userInitiated;
    case WorkPriority::transform:
        return transform;
    }
    return userInitiated;
}

bool finishBlockingWork(int msecs)
{
    // Each result is stored before they are combined: a direct && would skip the remaining waits
    // after the first false.
    const bool user = blockingWorkPool(WorkPriority::userInitiated)->waitForDone(msecs);
    const bool utility = blockingWorkPool(WorkPriority::utility)->waitForDone(msecs);
    const bool transform = blockingWorkPool(WorkPriority::transform)->waitForDone(msecs);
    return user && utility && transform;
}

} // namespace tandro
