#pragma once

#include "TandroKit/Foundation/PathLookupSeam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

namespace tandro::test {

// Paths whose file system does not answer, as on a hung network mount:
// every look-up through the seam of a path at or below one of `roots`
// blocks until released (or for eight seconds at most, so that a test of
// a main thread that waits anyway still ends). Notes a look-up that came
// from the main thread: there, it is the fault being tested.
class HeldPaths {
public:
    // One at a time.
    explicit HeldPaths(QStringList roots) : m_state(std::make_shared<State>())
    {
        m_state->roots = std::move(roots);
        {
            QMutexLocker lock(&activeMutex());
            active() = m_state;
        }
        PathLookupSeam::hook = &HeldPaths::enter;
    }
    ~HeldPaths()
    {
        release();
        PathLookupSeam::hook = nullptr;
        QMutexLocker lock(&activeMutex());
        active().reset();
    }
    HeldPaths(const HeldPaths &) = delete;
    HeldPaths &operator=(const HeldPaths &) = delete;

    void release() { m_state->held = false; }
    // Whether a look-up is blocked in a held path now.
    bool isHolding() const { return m_state->inside > 0; }
    // The held paths the main thread asked about.
    QStringList mainThreadLookups() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->mainThreadLookups;
    }

private:
    struct State;
    static QMutex &activeMutex()
    {
        static QMutex mutex; // guards `active()`
        return mutex;
    }
    static std::shared_ptr<State> &active()
    {
        static std::shared_ptr<State> state;
        return state;
    }
    static void enter(const QString &path)
    {
        std::shared_ptr<State> state;
        {
            QMutexLocker lock(&activeMutex());
            state = active();
        }
        if (state)
            state->enter(path);
    }

    struct State {
        QStringList roots;
        std::atomic<bool> held = true;
        std::atomic<int> inside = 0;
        QMutex mutex; // guards `mainThreadLookups`
        QStringList mainThreadLookups;

        bool covers(const QString &path) const
        {
            for (const QString &root : roots) {
                if (path == root || path.startsWith(root + QLatin1Char('/')))
                    return true;
            }
            return false;
        }
        void enter(const QString &path)
        {
            if (!held || !covers(path))
                return;
            if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
                QMutexLocker lock(&mutex);
                mainThreadLookups.append(path);
            }
            ++inside;
            QElapsedTimer clock;
            clock.start();
            while (held && clock.elapsed() < 8000)
                QThread::msleep(5);
            --inside;
        }
    };
    std::shared_ptr<State> m_state;
};

} // namespace tandro::test
