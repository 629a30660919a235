#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

namespace tandro {

// The threads of one git status pass. A std::thread still joinable when it
// is destroyed ends the process, and so does an exception leaving a thread:
// here no work of the pass is left running when the caller goes on, work
// that throws hands its exception to the calling thread, and a thread that
// cannot be had (the system out of threads or memory) leaves its work to the
// calling thread instead.
namespace GitPassThreads {

// Starts a thread for `work`; a test seam for a system that cannot.
using Starter = std::function<std::thread(std::function<void()>)>;

// How a helper of share() is handed to the threads that run it; a test seam
// for helpers that start late, or never.
using Poster = std::function<void(std::function<void()>)>;

// Runs work(i) for i = 0..count-1, each once, shared between the calling
// thread and up to `helpers` threads of a pool kept for the passes, each
// taking the next item nobody has taken; item 0 is the caller's (put the
// largest first). Returns once every item is done,
// waiting only for helpers at work on one: a helper that gets a CPU only
// after the last item was taken does nothing, so on a busy machine a thread
// still waiting to run does not hold the caller up (as a thread started and
// joined for each step would). Helpers read under a GitReadBound. The first
// exception an item threw is rethrown once all are done.
void share(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)> &work,
           const Poster &post = {});

// One piece of work on a thread of its own while the caller goes on.
class Background {
public:
    explicit Background(std::function<void()> work, const Starter &start = {});
    // Joins; an exception the work threw and nobody asked for is dropped.
    ~Background();
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

    // Waits for the work and rethrows what it threw.
    void finish();

private:
    std::function<void()> m_work;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace GitPassThreads

} // namespace tandro
