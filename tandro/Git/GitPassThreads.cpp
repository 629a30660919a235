#include "tandro/Git/GitPassThreads.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tandro::GitPassThreads {

namespace {

std::thread startThread(const Starter &start, std::function<void()> body)
{
    return start ? start(std::move(body)) : std::thread(std::move(body));
}

} // namespace

void run(std::size_t count, const std::function<void(std::size_t)> &work, const Starter &start)
{
    std::mutex lock; // guards first
    std::exception_ptr first;
    const auto guarded = [&](std::size_t t) {
        try {
            work(t);
        } catch (...) {
            const std::lock_guard hold(lock);
            if (!first)
                first = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    // Chunks 1 .. threaded - 1 run on threads of their own, the rest here.
    std::size_t threaded = 1;
    try {
        pool.reserve(count > 1 ? count - 1 : 0);
        for (; threaded < count; ++threaded)
            pool.push_back(startThread(start, [&guarded, t = threaded] { guarded(t); }));
    } catch (...) {
        // Out of threads or memory: this thread does what is left.
    }
    if (count > 0)
        guarded(0);
    for (std::size_t t = threaded; t < count; ++t)
        guarded(t);
    for (std::thread &thread : pool)
        thread.join();
    if (first)
        std::rethrow_exception(first);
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
