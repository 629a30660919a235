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
    static QThreadPool *const utility = makePool(std::max(2, cores / 2), QThread::LowPriority);
    static QThreadPool *const userInitiated = makePool(std::max(2, cores), QThread::NormalPriority);
    return priority == WorkPriority::utility ? utility : userInitiated;
}

bool finishBlockingWork(int msecs)
{
    const bool user = blockingWorkPool(WorkPriority::userInitiated)->waitForDone(msecs);
    const bool utility = blockingWorkPool(WorkPriority::utility)->waitForDone(msecs);
    return user && utility;
}

} // namespace tandro
