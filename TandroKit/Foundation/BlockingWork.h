#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace tandro {

// The pools that blocking work runs on. Utility work (git, watching,
// pruning) must never starve what the user is waiting for, so each priority
// has a pool of its own. Stylesheet transforms may run for seconds before
// their bound stops them: they get a small pool of their own, so a stuck
// one never holds a thread that loads and renders need.
enum class WorkPriority { utility, userInitiated, transform };

QThreadPool *blockingWorkPool(WorkPriority priority);

// Waits, up to `msecs` (-1: without limit), for the work already running on
// every pool to end. Called before a process exits: the pools live for the
// process, and work still running while static objects are destroyed (Qt's
// MIME database, for one) corrupts the heap. True when every pool is idle.
bool finishBlockingWork(int msecs = -1);

// Runs a blocking callable away from the calling thread and hands its result
// back as a future. Continue on the main thread with
// `future.then(contextObject, ...)`; an exception thrown by `fn` is carried by
// the future and never escapes the pool thread.
template <typename F>
auto withBlockingWork(WorkPriority priority, F &&fn) -> QFuture<std::invoke_result_t<std::decay_t<F>>>
{
    using Result = std::invoke_result_t<std::decay_t<F>>;
    auto promise = std::make_shared<QPromise<Result>>();
    auto work = std::make_shared<std::decay_t<F>>(std::forward<F>(fn));
    QFuture<Result> future = promise->future();
    promise->start();
    blockingWorkPool(priority)->start([promise, work]() {
        try {
            if constexpr (std::is_void_v<Result>) {
                (*work)();
            } else {
                promise->addResult((*work)());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace tandro
