#include "tandro/Git/GitPassThreads.h"

#include "tandro/Git/GitReadBound.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tandro::GitPassThreads {

namespace {

std::thread startThread(const Starter &start, std::function<void()> body)
{
    return start ? start(std::move(body)) : std::thread(std::move(body));
}

// The items of one share() call and who is at them. Helpers hold it too, so
// one that starts after the call returned finds it closed and leaves.
struct Shared {
    std::mutex lock; // guards closed, atWork and failure
    std::condition_variable done;
    bool closed = false; // the caller has gone on: no helper may start
    int atWork = 0;      // helpers taking items
    std::exception_ptr failure;
    std::atomic<std::size_t> next{0};
    std::size_t count = 0;
    const std::function<void(std::size_t)> *work = nullptr;

    void takeItems(std::size_t first)
    {
        for (std::size_t i = first; i < count; i = next++) {
            try {
                (*work)(i);
            } catch (...) {
                const std::lock_guard hold(lock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
};

// Threads that outlive one pass, so that a step's helpers are woken rather
// than made. It lives for the process (a pass may still run while statics
// go); its threads end with it.
QThreadPool &helperPool()
{
    static QThreadPool *const pool = new QThreadPool();
    return *pool;
}

void postToPool(std::function<void()> helper)
{
    helperPool().start(std::move(helper));
}

} // namespace

void share(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)> &work, const Poster &post)
{
    auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->work = &work;
    helpers = std::min(helpers, count > 0 ? count - 1 : 0);
    // The first item is the caller's before any helper can take it: where
    // items come largest first, the largest is done without a wait for a
    // helper to be woken.
    const std::size_t first = shared->next++;
    if (!post && helpers > 0) {
        QThreadPool &pool = helperPool();
        if (pool.maxThreadCount() < int(helpers))
            pool.setMaxThreadCount(int(helpers));
    }
    for (std::size_t h = 0; h < helpers; ++h) {
        try {
            (post ? post : Poster(postToPool))([shared] {
                {
                    const std::lock_guard hold(shared->lock);
                    if (shared->closed)
                        return;
                    ++shared->atWork;
                }
                try {
                    const GitReadBound bound;
                    shared->takeItems(shared->next++);
                } catch (...) {
                    const std::lock_guard hold(shared->lock);
                    if (!shared->failure)
                        shared->failure = std::current_exception();
                }
                const std::lock_guard hold(shared->lock);
                if (--shared->atWork == 0)
                    shared->done.notify_all();
            });
        } catch (...) {
            break; // no helper to be had: the caller takes what is left
        }
    }
    shared->takeItems(first);
    std::unique_lock hold(shared->lock);
    shared->closed = true;
    shared->done.wait(hold, [&] { return shared->atWork == 0; });
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

Background::Background(std::function<void()> work, const Starter &start) : m_work(std::move(work))
{
    const auto body = [this] {
        try {
            m_work();
        } catch (...) {
            m_failure = std::current_exception();
        }
    };
    try {
        m_thread = startThread(start, body);
    } catch (...) {
        body(); // no thread to be had: the work is done before the caller goes on
    }
}

Background::~Background()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Background::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

} // namespace tandro::GitPassThreads
