#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tandro {

// The serial worker every file watcher runs on: one thread that owns the
// process's inotify instance and runs posted work, timers and inotify
// handlers one at a time, in order. Watchers keep their state on it and need
// no locks of their own.
class WatchQueue {
public:
    // One inotify event as a handler sees it. `name` is set for events about
    // an entry of a watched folder. IN_IGNORED means the kernel dropped the
    // watch (its handle is dead); IN_Q_OVERFLOW means events were lost.
    struct Event {
        uint32_t mask = 0;
        QByteArray name;
    };
    using EventHandler = std::function<void(const Event &)>;

    // A subscription to one inode; `id` is unique for the process's life, so
    // a handle stays harmless after the kernel reuses its descriptor.
    struct Watch {
        int wd = -1;
        uint64_t id = 0;
        bool isValid() const { return id != 0; }
    };

    // The queue shared by every watcher; its thread starts on first use.
    static WatchQueue &shared();

    WatchQueue();
    ~WatchQueue();
    WatchQueue(const WatchQueue &) = delete;
    WatchQueue &operator=(const WatchQueue &) = delete;

    void post(std::function<void()> work);
    // Runs `work` after `seconds`; returns an id for cancelTimer.
    uint64_t postAfter(double seconds, std::function<void()> work);
    // A cancelled timer never runs; cancelling a timer that ran is a no-op.
    void cancelTimer(uint64_t id);
    // Runs `work` on the queue and waits for it; runs it at once when called
    // on the queue's own thread, so it cannot deadlock there.
    void runSync(const std::function<void()> &work);
    bool isCurrentThread() const;

    // On the queue's thread only. An invalid Watch when the path cannot be
    // watched (missing, no permission, watch limit reached: logged once).
    Watch addWatch(const QByteArray &path, uint32_t mask, EventHandler handler);
    void removeWatch(const Watch &watch);

private:
    struct Timer {
        std::chrono::steady_clock::time_point deadline;
        std::function<void()> work;
    };

    void run();
    void wake();
    void readEvents();
    void dispatch(int wd, const Event &event);

    std::thread m_thread;
    std::thread::id m_threadId;
    int m_inotifyFd = -1;
    int m_wakeFd = -1;

    std::mutex m_mutex; // guards m_posted, m_timers, m_nextTimerId, m_quit
    std::vector<std::function<void()>> m_posted;
    std::map<uint64_t, Timer> m_timers;
    uint64_t m_nextTimerId = 1;
    bool m_quit = false;

    // Owned by the queue's thread: subscribers of each watch descriptor.
    std::map<int, std::map<uint64_t, EventHandler>> m_subscribers;
    uint64_t m_nextWatchId = 1;
    bool m_loggedLimit = false;
};

} // namespace tandro
