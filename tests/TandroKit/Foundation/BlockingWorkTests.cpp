/*
 * Checks running blocking functions on pool threads and handing their results to a context
 * object's thread, first with Qt's then() and later with continueOnMainThread(). Semaphores hold
 * the work back where a test must decide what happens before it ends. The continuation of work
 * that ends on a pool thread reaches the main thread as a queued event, so the tests wait with
 * qWaitFor(), which runs the event loop. The lambdas capture locals by reference, so a test must
 * not return while its work can still use them.
 */
#include "TandroKit/Foundation/BlockingWork.h"

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace tandro;

TEST(BlockingWork, RunsOffTheMainThreadAndContinuesOnTheContextsThread)
{
    QObject context;
    QThread *workThread = nullptr;
    QThread *continuationThread = nullptr;
    int result = 0;
    withBlockingWork(WorkPriority::userInitiated, [&] {
        workThread = QThread::currentThread();
        return 42;
    }).then(&context, [&](int value) {
        continuationThread = QThread::currentThread();
        result = value;
    });
    // result is set last in the continuation, so once it is 42 both thread pointers have been
    // filled in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result == 42; }, 5000));
    EXPECT_NE(workThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(continuationThread, QCoreApplication::instance()->thread());
}

TEST(BlockingWork, NoContinuationOnceTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    QSemaphore release;
    std::atomic<bool> workDone{false};
    bool continued = false;
    withBlockingWork(WorkPriority::utility, [&] {
        release.acquire();
        workDone = true;
        return 1;
    }).then(context.get(), [&](int) { continued = true; });
    // The context has to go while the work is still held by the semaphore. Released first, the
    // work could finish and continue while the context was still alive.
    context.reset();
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workDone.load(); }, 5000));
    QTest::qWait(100); // let any queued continuation run, if one were queued
    EXPECT_FALSE(continued);
}

TEST(BlockingWork, BothPoolsRunAtTheSameTime)
{
    // A utility job that waits for a user-initiated one: it can only finish
    // when the two run concurrently.
    QSemaphore userStarted;
    // The time limit turns a lack of concurrency into a false result after five seconds; a plain
    // acquire() could block the test for good.
    auto utility = withBlockingWork(WorkPriority::utility, [&] { return userStarted.tryAcquire(1, 5000); });
    auto user = withBlockingWork(WorkPriority::userInitiated, [&] {
        userStarted.release();
        return true;
    });
    // Blocking the main thread is fine here, as neither job has a continuation that needs its
    // event loop.
    utility.waitForFinished();
    user.waitForFinished();
    EXPECT_TRUE(utility.result());
}

TEST(BlockingWork, UserInitiatedWorkRunsWhileEveryUtilityThreadIsBusy)
{
    // Utility work must never starve what the user waits for: fill the whole
    // utility pool, then ask for user-initiated work.
    QSemaphore releaseUtility;
    const int utilityThreads = blockingWorkPool(WorkPriority::utility)->maxThreadCount();
    QList<QFuture<void>> blockers;
    // One job more than there are threads: with four threads, four jobs block and the fifth waits
    // in the queue, so the pool is certainly full.
    for (int i = 0; i < utilityThreads + 1; ++i)
        blockers.append(withBlockingWork(WorkPriority::utility, [&] { releaseUtility.acquire(); }));
    auto user = withBlockingWork(WorkPriority::userInitiated, [] { return true; });
    // The outcome is only stored here and checked at the end. An ASSERT would return with the
    // blockers still waiting on a semaphore that is about to be destroyed.
    const bool userFinished = QTest::qWaitFor([&] { return user.isFinished(); }, 10000);
    // One permit for each blocker, including the queued one, which starts only when a thread
    // becomes free.
    releaseUtility.release(utilityThreads + 1);
    for (auto &blocker : blockers)
        blocker.waitForFinished();
    EXPECT_TRUE(userFinished);
}

TEST(BlockingWork, AnExceptionStaysInTheFuture)
{
    QObject context;
    bool failed = false;
    withBlockingWork(WorkPriority::utility, []() -> int {
        throw std::runtime_error("boom");
    }).then(&context, [](int value) {
          // This step is skipped when the work throws; the exception passes through it to
          // onFailed(), whose handler has to return the same type, int.
          return value;
      }).onFailed(&context, [&](const std::runtime_error &) {
        failed = true;
        return 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed; }, 5000));
}

TEST(BlockingWork, LateResultsAreDroppedByGeneration)
{
    // The idiom every requester uses: raise the generation when starting,
    // drop a result whose generation is no longer current.
    QObject context;
    // Needs no lock, because start() and the continuations, which run on the context's thread, all
    // use it on the main thread.
    int generation = 0;
    QList<int> applied;
    QSemaphore firstMayFinish;
    auto start = [&](int value, bool waitForRelease) {
        const int requested = ++generation;
        // value and waitForRelease are copied, as the parameters of start() are gone by the time
        // the job runs.
        withBlockingWork(WorkPriority::userInitiated, [&firstMayFinish, value, waitForRelease] {
            if (waitForRelease)
                firstMayFinish.acquire();
            // requested is a copy that keeps this call's number, while generation is read when the
            // result arrives. The second result finds 2 == 2 and is applied; the first arrives
            // later, finds 1 against 2 and is dropped.
            return value;
        }).then(&context, [&, requested](int v) {
            if (requested == generation)
                applied.append(v);
        });
    };
    start(1, true);
    // This request can overtake the first only if the pool runs two jobs at once, since the first
    // still holds a thread.
    start(2, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !applied.isEmpty(); }, 5000));
    firstMayFinish.release();
    QTest::qWait(100);
    EXPECT_EQ(applied, QList<int>{2});
}

TEST(BlockingWork, ContinuesOnTheMainThreadOnlyWithAResultAndALivingContext)
{
    enum class Ending { value, exception, cancelled };
    struct Case {
        const char *name;
        Ending ending;
        bool contextGoneFirst;
        bool continues;
    };
    const Case cases[] = {
        {"value, context alive", Ending::value, false, true},
        {"value, context gone", Ending::value, true, false},
        {"exception", Ending::exception, false, false},
        {"cancelled", Ending::cancelled, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_unique<QObject>();
        QSemaphore release;
        std::atomic<bool> workDone{false};
        QFuture<int> future = withBlockingWork(WorkPriority::utility, [&, ending = c.ending] {
            release.acquire();
            workDone = true;
            if (ending == Ending::exception)
                throw std::runtime_error("failed");
            return 7;
        });
        int seen = 0;
        QThread *thread = nullptr;
        continueOnMainThread(future, context.get(), [&](int value) {
            seen = value;
            thread = QThread::currentThread();
        });
        if (c.ending == Ending::cancelled)
            future.cancel(); // before it finished, so its result is refused
        if (c.contextGoneFirst)
            context.reset();
        release.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return workDone.load(); }, 5000));
        // workDone is set before the lambda returns or throws, so it does not yet show that the
        // job has ended; this second wait covers the rest.
        ASSERT_TRUE(finishBlockingWork(5000));
        QTest::qWait(20); // let the queued call run, if one were queued
        // seen starts at 0 and thread at null, so these values show that the continuation was not
        // called.
        EXPECT_EQ(seen, c.continues ? 7 : 0);
        EXPECT_EQ(thread, c.continues ? QCoreApplication::instance()->thread() : nullptr);
    }
}

// Finished on the main thread (a ready future): delivered before returning,
// as Qt's own continuation is; a void future calls without arguments.
TEST(BlockingWork, AReadyFutureContinuesAtOnce)
{
    QObject context;
    int value = 0;
    continueOnMainThread(QtFuture::makeReadyFuture(3), &context, [&](int v) { value = v; });
    EXPECT_EQ(value, 3);
    bool called = false;
    continueOnMainThread(QtFuture::makeReadyFuture(), &context, [&] { called = true; });
    EXPECT_TRUE(called);
}

// Whoever waits for a continuation learns when it has run, or that it never
// will: its future does not stay open.
TEST(BlockingWork, AContinuationsFutureFinishesAfterItRanAndIsCancelledWhenSkipped)
{
    struct Case {
        const char *name;
        bool contextGoneFirst;
        bool fails;
        bool runs;
    };
    const Case cases[] = {
        {"ran", false, false, true},
        {"context gone", true, false, false},
        {"exception", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_unique<QObject>();
        QSemaphore release;
        QFuture<int> work = withBlockingWork(WorkPriority::utility, [&release, fails = c.fails] {
            release.acquire();
            if (fails)
                throw std::runtime_error("failed");
            return 1;
        });
        QFuture<void> continued;
        // Starts as true so that the check below also fails if the continuation never stores its
        // own reading.
        bool finishedWhileRunning = true;
        // The lambda reads the very future that this statement assigns. The work is held until
        // release() below, so the continuation cannot run before the assignment is complete.
        continued =
            continueOnMainThread(work, context.get(), [&](int) { finishedWhileRunning = continued.isFinished(); });
        if (c.contextGoneFirst)
            context.reset();
        release.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return continued.isFinished(); }, 5000));
        // A skipped continuation also ends as finished, so only the cancelled state tells it from
        // one that ran.
        EXPECT_EQ(continued.isCanceled(), !c.runs);
        if (c.runs) {
            EXPECT_FALSE(finishedWhileRunning) << "finished only once the continuation returned";
        }
    }
    QObject context;
    EXPECT_TRUE(continueOnMainThread(QtFuture::makeReadyFuture(), &context, [] {}).isFinished());
}
