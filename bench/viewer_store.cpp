// How fast a change on disk reaches a viewer window's content, and what a
// window costs while the log it shows keeps growing.
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Viewer/ViewerStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <atomic>
#include <sys/resource.h>
#include <thread>

using namespace tandro;

namespace {

// Puts the revision in the heading, so the texts of two revisions differ even though everything
// below it repeats.
QByteArray markdown(int revision, int bytes)
{
    QByteArray text = "# Revision " + QByteArray::number(revision) + "\n\n";
    const QByteArray paragraph = "Some *Markdown* text with `code`, a [link](https://example.com) and more words.\n\n";
    while (text.size() < bytes)
        text += paragraph;
    // The loop overshoots by up to one paragraph. Cutting back gives exactly `bytes`, so revisions
    // 9 and 10 are both 102400 bytes long although their headings differ in length.
    text.truncate(bytes);
    return text;
}

// Writes a sibling file and renames it over `path`, so a reader finds either the old text or the
// new, never a half-written one. If the sibling can't be opened, `path` keeps its old content.
void saveAtomically(const QString &path, const QByteArray &content)
{
    QFile out(path + ".tmp");
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(content);
    // Closing writes out what QFile still buffers; a rename before that could put a short file
    // under the final name.
    out.close();
    ::rename(QFile::encodeName(path + ".tmp"), QFile::encodeName(path));
}

// User plus system time of all the process's threads, so BM_GrowingLog's writer thread is counted
// too.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall time from an editor's save of a 100 KB Markdown file to the new text
// in the store (the 0.2 s debounce included).
void BM_SaveToContent(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = pathKey(dir.path()) + "/notes.md";
    int revision = 0;
    saveAtomically(path, markdown(revision, 100 * 1024));
    const auto defaults = UserDefaults::makeInMemory();
    ViewerStore store(*defaults);
    store.openFile(path);
    if (!QTest::qWaitFor([&] { return store.contentState().contentRevision() == 1; }, 10000)) {
        state.SkipWithError("the file never loaded");
        return;
    }
    QTest::qWait(300); // let the watcher settle after arming

    for (auto _ : state) {
        // Read before the save, so that whatever revision comes next counts as the arrival.
        const qint64 before = store.contentState().contentRevision();
        ++revision;
        QElapsedTimer timer;
        timer.start();
        // The text is built inside the timed span, so its small cost is part of the result.
        saveAtomically(path, markdown(revision, 100 * 1024));
        const bool arrived = QTest::qWaitFor([&] { return store.contentState().contentRevision() != before; }, 10000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!arrived) {
            state.SkipWithError("the change never arrived");
            break;
        }
        QTest::qWait(50);
    }
    store.close();
}
BENCHMARK(BM_SaveToContent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// CPU of the whole process while the shown log grows by one line every
// 10 ms, and how often the window's content was refreshed meanwhile.
void BM_GrowingLog(benchmark::State &state)
{
    const double seconds = double(state.range(0));
    QTemporaryDir dir;
    const QString path = pathKey(dir.path()) + "/app.log";
    {
        // The inner scope closes the file, and so flushes all 1000 lines, before the store opens
        // it.
        QFile log(path);
        log.open(QIODevice::WriteOnly);
        for (int i = 0; i < 1000; ++i)
            log.write("2026-01-01T00:00:00Z INFO starting line " + QByteArray::number(i) + "\n");
    }
    const auto defaults = UserDefaults::makeInMemory();
    ViewerStore store(*defaults);
    store.openFile(path);
    if (!QTest::qWaitFor([&] { return store.contentState().contentRevision() >= 1; }, 10000)) {
        state.SkipWithError("the log never loaded");
        return;
    }

    for (auto _ : state) {
        const qint64 revisionBefore = store.contentState().contentRevision();
        std::atomic<bool> done = false;
        // The thread shares only `path`, `seconds` and `done` with the main thread; the store is
        // used from the main thread alone.
        std::thread writer([&] {
            QFile log(path);
            log.open(QIODevice::WriteOnly | QIODevice::Append);
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; clock.elapsed() < seconds * 1000; ++i) {
                log.write("2026-01-01T00:00:00Z INFO request served in 3 ms, line " + QByteArray::number(i) + "\n");
                // Without the flush, QFile would gather lines in its buffer and the file would
                // grow in rarer, larger steps.
                log.flush();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            done = true;
        });
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // qWait keeps the event loop running, so the store can handle changes while the log grows.
        while (!done)
            QTest::qWait(50);
        writer.join();
        const double cpu = cpuSeconds() - cpuBefore;
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        // For example, 0.5 s of CPU over 10 s of wall time gives 5; several busy threads can take
        // it above 100.
        state.counters["cpu_percent"] = 100.0 * cpu / elapsed;
        state.counters["reloads_while_growing"] = double(store.contentState().contentRevision() - revisionBefore);
        const qint64 afterGrowth = store.contentState().contentRevision();
        // Waits for one more refresh after the last line. Running into the 5 s limit is no error:
        // the counter below is then 0.
        [[maybe_unused]] const bool settled =
            QTest::qWaitFor([&] { return store.contentState().contentRevision() != afterGrowth; }, 5000);
        state.counters["reloads_after_quiet"] = double(store.contentState().contentRevision() - afterGrowth);
    }
    store.close();
}
// The argument is the number of seconds the log grows.
BENCHMARK(BM_GrowingLog)->Arg(10)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, as their waits depend on its event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
