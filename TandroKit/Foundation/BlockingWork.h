#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>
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
// `continueOnMainThread(future, contextObject, ...)`; an exception thrown by
// `fn` is carried by the future and never escapes the pool thread.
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

// Calls `fn` with the future's result on the main thread, and only while
// `context` (a main-thread object) still lives; nothing is called when the
// future is cancelled or carries an exception. Use it instead of
// `future.then(context, ...)`: Qt 6.4 turns the context's guard into a plain
// pointer on the thread that finishes the future and posts to it from there,
// so a context destroyed on the main thread at that moment is used after it
// was freed. Here the guard is only ever read on the main thread.
//
// The returned future finishes once `fn` has run; it is cancelled when `fn`
// is skipped, so whoever waits for the continuation never waits forever.
template <typename T, typename F> QFuture<void> continueOnMainThread(QFuture<T> future, QObject *context, F &&fn)
{
    QPointer<QObject> guard(context);
    auto continued = std::make_shared<QPromise<void>>();
    continued->start();
    QFuture<void> result = continued->future();
    auto deliver = [guard, continued, fn = std::forward<F>(fn)](QFuture<T> finished) mutable {
        bool called = false;
        if (guard && !finished.isCanceled()) {
            if constexpr (std::is_void_v<T>) {
                fn();
                called = true;
            } else if (finished.resultCount() > 0) {
                fn(finished.result());
                called = true;
            }
        }
        if (!called)
            continued->future().cancel();
        continued->finish();
    };
    future.then(QtFuture::Launch::Sync, [deliver = std::move(deliver)](QFuture<T> finished) mutable {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        if (QThread::currentThread() == app->thread()) {
            deliver(std::move(finished)); // finished on the main thread: at once, as Qt does
            return;
        }
        // The application object outlives the pools' work (see
        // finishBlockingWork), so posting to it from here is safe.
        QMetaObject::invokeMethod(
            app, [deliver = std::move(deliver), finished]() mutable { deliver(finished); }, Qt::QueuedConnection);
    });
    return result;
}

} // namespace tandro
