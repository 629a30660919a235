/*
 * Fakes that put time, loading, file watching and chunk reads under the control of a test. A test
 * hands starter(), factory(), a clock or a reader to the code under test, which then leaves its
 * callbacks in public lists or queues, and the test fires them when and in the order it likes. The
 * functions from starter() and factory() capture the fake itself, so the fake must outlive
 * whatever holds them. FakeChunkReader is the one built for use from two threads; the others have
 * no locking.
 */
#pragma once

#include "TandroKit/Loading/ChunkedTextReading.h"
#include "tandro/FileWatching/FileWatching.h"
#include "tandro/Viewer/Clock.h"
#include "tandro/Viewer/ViewerLoadStarter.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QStringList>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace tandro::test {

// A clock that moves only when the test says so.
class ManualClock final : public Clock {
public:
    std::unique_ptr<ClockSleep> sleep(double seconds, std::function<void()> wake) override
    {
        auto entry = std::make_shared<Entry>(Entry{m_now + seconds, std::move(wake)});
        m_entries.push_back(entry);
        return std::make_unique<Sleep>(entry);
    }

    // Moves time on and wakes every sleep that is due, in the order due.
    void advance(double seconds)
    {
        // Time jumps to its end value before anything wakes, so a sleep started inside a wake
        // counts from there. With a sleep due at 1, advance(5) wakes it at 5, and a new one-second
        // sleep is due at 6 and stays pending.
        m_now += seconds;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto &entry : m_entries) {
                // The small tolerance keeps rounding in summed steps from missing a sleep that is
                // just due. The strict comparison lets the sleep registered first win a tie.
                if (!entry->done && entry->due <= m_now + 1e-9 && (!next || entry->due < next->due))
                    next = entry;
            }
            if (!next)
                return;
            // Marked before the call, so a wake that advances the clock again does not run itself
            // twice. The search then starts over, because a wake may add or cancel sleeps.
            next->done = true;
            const auto wake = next->wake;
            wake();
        }
    }

    int pendingCount() const
    {
        return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto &e) { return !e->done; }));
    }

private:
    struct Entry {
        double due = 0;
        std::function<void()> wake;
        bool done = false;
    };
    struct Sleep final : ClockSleep {
        explicit Sleep(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        // Dropping the handle cancels the sleep: the entry stays in the clock's list, but advance
        // and pendingCount pass over it.
        ~Sleep() override { entry->done = true; }
        std::shared_ptr<Entry> entry;
    };

    double m_now = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// Records every signal an object emits, by name.
class SignalRecorder {
public:
    explicit SignalRecorder(const QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        // Starting after QObject's own methods leaves out destroyed and objectNameChanged, so
        // emitted() lists only what derived classes declare.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.push_back({QString::fromLatin1(method.name()), std::make_unique<QSignalSpy>(object, method)});
        }
    }

    // Names of the signals emitted since the last clear, sorted.
    QStringList emitted() const
    {
        QStringList names;
        for (const auto &[name, spy] : m_spies) {
            if (spy->count() > 0)
                names.append(name);
        }
        names.sort();
        return names;
    }
    int count(const QString &name) const
    {
        for (const auto &[each, spy] : m_spies) {
            if (each == name)
                return int(spy->count());
        }
        // A name the object has no signal for gives -1, not 0, so a misspelt name fails even a
        // test that expects no emission.
        return -1;
    }
    void clear()
    {
        for (auto &entry : m_spies)
            entry.second->clear();
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};

// A load pipeline the test completes by hand, in any order.
class FakeLoader {
public:
    struct Request {
        ViewerLoadPipeline::Inputs inputs;
        QObject *context = nullptr;
        std::function<void(const ViewerLoadPipeline::Outcome &)> apply;
        std::shared_ptr<ViewerLoadTask> task;
    };

    // Requests are appended in starting order and stay after completion, so an index keeps naming
    // the same load. The task is shared with the caller, which is how complete() learns of a
    // cancellation.
    ViewerLoadStarting starter()
    {
        return [this](ViewerLoadPipeline::Inputs inputs, QObject *context,
                      std::function<void(const ViewerLoadPipeline::Outcome &)> apply) {
            auto task = std::make_shared<ViewerLoadTask>();
            requests.push_back(Request{std::move(inputs), context, std::move(apply), task});
            return task;
        };
    }

    // Delivers an outcome as the real starter would: dropped when cancelled.
    void complete(size_t index, const ViewerLoadPipeline::Outcome &outcome)
    {
        Request &request = requests.at(index);
        if (!request.task->isCancelled())
            request.apply(outcome);
    }
    // With no request yet the index wraps round to the largest size_t, and at() throws instead of
    // reading past the end.
    void completeLast(const ViewerLoadPipeline::Outcome &outcome) { complete(requests.size() - 1, outcome); }

    std::vector<Request> requests;
};

inline ViewerLoadPipeline::Outcome wholeText(const QString &text, std::optional<quint64> hash)
{
    ViewerLoadPipeline::WholeText whole;
    whole.text = text;
    whole.contentHash = hash;
    return whole;
}

// Watches nothing; the test fires its callbacks.
class FakeWatcherFactory {
public:
    // The callbacks stay callable after stop(), which lets a test play a late report. The flag and
    // the list of looks are shared with the watch, so they can be read after the store has
    // destroyed it.
    struct Made {
        QString path;
        double debounceDelay = 0;
        std::function<void()> onChange;
        std::function<void(const QString &)> onRename;
        std::shared_ptr<bool> stopped; // set when the store stops the watch
        std::function<void()> onWritten;
        // The answers owed to the store's requests to look for the file again.
        std::shared_ptr<std::vector<std::function<void(bool)>>> looks;
    };

    auto factory()
    {
        return [this](const QString &path, double debounceDelay, std::function<void()> onChange,
                      std::function<void(const QString &)> onRename,
                      std::function<void()> onWritten) -> std::unique_ptr<FileWatching> {
            auto watch = std::make_unique<TrackedWatch>();
            made.push_back(Made{path, debounceDelay, std::move(onChange), std::move(onRename), watch->stopped,
                                std::move(onWritten), watch->looks});
            return watch;
        };
    }

    std::vector<Made> made;

private:
    struct TrackedWatch final : FileWatching {
        void stop() override { *stopped = true; }
        // Only stores the answer; the store waits until the test calls it with true for found or
        // false for not found.
        void lookAgain(std::function<void(bool)> answer) override { looks->push_back(std::move(answer)); }
        std::shared_ptr<bool> stopped = std::make_shared<bool>(false);
        std::shared_ptr<std::vector<std::function<void(bool)>>> looks =
            std::make_shared<std::vector<std::function<void(bool)>>>();
    };
};

// A chunk reader fed by the test. Reads block until a chunk or a failure is
// queued, so a test decides when a read finishes.
class FakeChunkReader final : public ChunkedTextReading {
public:
    std::optional<TextChunk> nextChunk() override
    {
        std::unique_lock lock(m_mutex);
        // Counted before the wait, so reads() tells a test that a read has begun even while it is
        // still blocked.
        ++m_reads;
        // The condition looks at the queue, so a chunk pushed before the read is not lost. A
        // queued nullopt is an entry too and ends the wait as a failed read.
        m_ready.wait(lock, [&] { return !m_queue.empty(); });
        auto next = m_queue.front();
        m_queue.pop_front();
        return next;
    }

    void push(std::optional<TextChunk> chunk)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(chunk));
        }
        m_ready.notify_all();
    }
    int reads() const
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::optional<TextChunk>> m_queue;
    int m_reads = 0;
};

} // namespace tandro::test
