#include "TandroKit/Foundation/ThreadInterrupt.h"

#include "TandroKit/Foundation/Logging.h"

#include <csignal>
#include <mutex>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

// Named only by newer C libraries.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace tandro {

namespace {

void interruptOnly(int) {}

// The signal that interrupts; none when another part of the process already
// handles it.
int interruptSignal()
{
    static int signal = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        const int candidate = SIGRTMAX - 3;
        struct sigaction previous {};
        if (::sigaction(candidate, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) {
            qCWarning(lcApp) << "signal" << candidate << "is taken: blocking calls are not bounded in time";
            return;
        }
        struct sigaction action {};
        action.sa_handler = &interruptOnly;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the blocking call returns EINTR
        if (::sigaction(candidate, &action, nullptr) == 0)
            signal = candidate;
    });
    return signal;
}

// Takes a signal the timer queued for this thread before it was deleted, so
// it cannot interrupt whatever the thread runs next.
void dropPending(int signal)
{
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &set, &previous);
    const timespec none{0, 0};
    while (::sigtimedwait(&set, nullptr, &none) == signal) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

timespec fromMs(long ms)
{
    return {ms / 1000, (ms % 1000) * 1'000'000};
}

} // namespace

ThreadInterruptTimer::ThreadInterruptTimer(long firstMs, long intervalMs)
{
    const int signal = interruptSignal();
    if (signal == 0)
        return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event.sigev_notify_thread_id = static_cast<pid_t>(::syscall(SYS_gettid));
    if (::timer_create(CLOCK_MONOTONIC, &event, &m_timer) != 0)
        return;
    const itimerspec schedule{fromMs(intervalMs), fromMs(firstMs)};
    if (::timer_settime(m_timer, 0, &schedule, nullptr) != 0) {
        ::timer_delete(m_timer);
        return;
    }
    m_armed = true;
}

ThreadInterruptTimer::~ThreadInterruptTimer()
{
    if (!m_armed)
        return;
    ::timer_delete(m_timer);
    dropPending(interruptSignal());
}

} // namespace tandro
