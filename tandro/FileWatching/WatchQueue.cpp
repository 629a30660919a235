/*
 * Runs one background thread that waits in a single poll call for posted work, timers and inotify
 * events. Other threads queue work under m_mutex and then write to an eventfd, which ends the
 * wait. The loop takes the work out under the lock and runs it unlocked, so work may itself post
 * or set timers. Events go to the subscribers of their descriptor on the same thread, which is why
 * the subscriber table has no lock.
 */
#include "tandro/FileWatching/WatchQueue.h"

#include "TandroKit/Foundation/Logging.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tandro {

WatchQueue &WatchQueue::shared()
{
    static WatchQueue queue;
    return queue;
}

WatchQueue::WatchQueue()
{
    // Non-blocking because readEvents reads until nothing is left; a blocking descriptor would
    // hold up posted work and timers there.
    m_inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotifyFd < 0)
        qCWarning(lcWatching) << "inotify unavailable, files are not reloaded on change:" << strerror(errno);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Started after both descriptors are set, since run() reads them without a lock.
    m_thread = std::thread([this] { run(); });
    m_threadId = m_thread.get_id();
}

WatchQueue::~WatchQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    // Ends a poll that may have no timeout. Work and timers not yet taken out by then are dropped
    // without running, and the descriptors are closed only after the join because the thread still
    // polls them.
    wake();
    if (m_thread.joinable())
        m_thread.join();
    if (m_inotifyFd >= 0)
        close(m_inotifyFd);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

bool WatchQueue::isCurrentThread() const
{
    return std::this_thread::get_id() == m_threadId;
}

void WatchQueue::wake()
{
    const uint64_t one = 1;
    // The eventfd keeps a count, so a wake sent before poll begins still ends it, and several
    // wakes merge into one.
    if (m_wakeFd >= 0) [[maybe_unused]]
        const auto written = write(m_wakeFd, &one, sizeof one);
}

void WatchQueue::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(work));
    }
    wake();
}

uint64_t WatchQueue::postAfter(double seconds, std::function<void()> work)
{
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextTimerId++;
        m_timers.emplace(id, Timer{deadline, std::move(work)});
    }
    // The loop may be asleep until a later deadline, or without one; waking it makes it work out
    // its timeout again.
    wake();
    return id;
}

void WatchQueue::cancelTimer(uint64_t id)
{
    std::lock_guard lock(m_mutex);
    m_timers.erase(id);
}

void WatchQueue::runSync(const std::function<void()> &work)
{
    if (isCurrentThread()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    post([&] {
        work();
        done.set_value();
    });
    finished.wait();
}

WatchQueue::Watch WatchQueue::addWatch(const QByteArray &path, uint32_t mask, EventHandler handler)
{
    if (m_inotifyFd < 0)
        return {};
    // IN_MASK_ADD: another watcher may share this inode's descriptor with
    // another mask; each subscriber filters what it gets.
    const int wd = inotify_add_watch(m_inotifyFd, path.constData(), mask | IN_MASK_ADD);
    if (wd < 0) {
        if (errno == ENOSPC && !m_loggedLimit) {
            m_loggedLimit = true;
            qCWarning(lcWatching) << "inotify watch limit reached (fs.inotify.max_user_watches);"
                                  << "some files are no longer reloaded on change";
        }
        return {};
    }
    const uint64_t id = m_nextWatchId++;
    m_subscribers[wd].emplace(id, std::move(handler));
    return Watch{wd, id};
}

void WatchQueue::removeWatch(const Watch &watch)
{
    // Looking up the id as well as the descriptor keeps a stale handle from removing someone
    // else's subscription. The kernel's watch goes only with the last subscriber, as the others
    // still depend on it.
    const auto found = m_subscribers.find(watch.wd);
    if (found == m_subscribers.end() || found->second.erase(watch.id) == 0)
        return; // the kernel dropped it already, or it was removed before
    if (found->second.empty()) {
        m_subscribers.erase(found);
        inotify_rm_watch(m_inotifyFd, watch.wd);
    }
}

void WatchQueue::dispatch(int wd, const Event &event)
{
    const auto found = m_subscribers.find(wd);
    if (found == m_subscribers.end())
        return;
    // Handlers may add or remove watches: call a copy of the current list and
    // skip any that went away meanwhile.
    std::vector<uint64_t> ids;
    for (const auto &entry : found->second)
        ids.push_back(entry.first);
    for (const uint64_t id : ids) {
        // Looked up afresh for each id, since a handler may have erased entries. With ids 3, 5 and
        // 7, if 3 removes 5, then 5 is skipped and 7 is still called.
        const auto current = m_subscribers.find(wd);
        if (current == m_subscribers.end())
            break;
        const auto handler = current->second.find(id);
        if (handler == current->second.end())
            continue;
        // Copied so that a handler removing its own watch does not destroy the function while it
        // runs.
        const EventHandler call = handler->second;
        call(event);
    }
    if (event.mask & IN_IGNORED)
        m_subscribers.erase(wd);
}

void WatchQueue::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = read(m_inotifyFd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto *raw = reinterpret_cast<const inotify_event *>(buffer + offset);
            Event event;
            event.mask = raw->mask;
            // The kernel pads names with NULs: "a.txt" may come with len 16, and strnlen cuts it
            // back to 5 bytes.
            if (raw->len > 0)
                event.name = QByteArray(raw->name, int(strnlen(raw->name, raw->len)));
            offset += ssize_t(sizeof(inotify_event) + raw->len);
            if (raw->mask & IN_Q_OVERFLOW) {
                // Events were lost: every subscriber must assume a change.
                std::vector<int> wds;
                // An overflow event carries no usable descriptor (wd is -1). The keys are copied
                // first because handlers may change the map.
                for (const auto &entry : m_subscribers)
                    wds.push_back(entry.first);
                for (const int each : wds)
                    dispatch(each, event);
                continue;
            }
            dispatch(raw->wd, event);
        }
    }
}

void WatchQueue::run()
{
    for (;;) {
        std::vector<std::function<void()>> work;
        std::vector<std::function<void()>> due;
        int timeoutMs = -1;
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                return;
            // Swapped out so the calls below run without m_mutex, which post and postAfter lock
            // again.
            work.swap(m_posted);
            const auto now = std::chrono::steady_clock::now();
            for (auto it = m_timers.begin(); it != m_timers.end();) {
                if (it->second.deadline <= now) {
                    due.push_back(std::move(it->second.work));
                    it = m_timers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto &each : work)
            each();
        for (auto &each : due)
            each();
        if (!work.empty() || !due.empty())
            continue; // the work may have posted more; look again before waiting
        {
            std::lock_guard lock(m_mutex);
            if (!m_posted.empty() || m_quit)
                continue;
            if (!m_timers.empty()) {
                auto earliest = m_timers.begin()->second.deadline;
                for (const auto &entry : m_timers)
                    earliest = std::min(earliest, entry.second.deadline);
                // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and spin
                // until the deadline.
                const auto wait =
                    std::chrono::ceil<std::chrono::milliseconds>(earliest - std::chrono::steady_clock::now());
                // A deadline already passed gives a negative wait, which poll would take as no
                // timeout at all.
                timeoutMs = int(std::max<int64_t>(0, wait.count()));
            }
        }
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_inotifyFd, POLLIN, 0}};
        const int count = m_inotifyFd >= 0 ? 2 : 1;
        if (poll(fds, count, timeoutMs) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            uint64_t value = 0;
            // Resets the count to zero; otherwise each later poll would return at once.
            [[maybe_unused]] const auto got = read(m_wakeFd, &value, sizeof value);
        }
        if (count == 2 && (fds[1].revents & POLLIN))
            readEvents();
    }
}

} // namespace tandro
