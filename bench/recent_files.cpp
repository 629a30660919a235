// The desktop's recent list raced: a GLib program notes 400 files (it reads
// the list, adds one, writes a new file and renames it, with no lock, as
// GLib programs do) while we note 60 of ours through DesktopRecentFiles,
// spread over its run, as the application does. Once it is done and ours are
// all written, the counters say how many of each side's entries the finished
// list lacks.
#include "tandro/Desktop/DesktopRecentFiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <glib.h>

#include <atomic>
#include <thread>

namespace {

constexpr int theirNotes = 400;
constexpr int ourNotes = 60;

void noteAsAnotherProgram(const QByteArray &list, const QByteArray &uri)
{
    GBookmarkFile *file = g_bookmark_file_new();
    g_bookmark_file_load_from_file(file, list.constData(), nullptr);
    g_bookmark_file_set_mime_type(file, uri.constData(), "text/plain");
    g_bookmark_file_add_application(file, uri.constData(), "Text Editor", "'editor' %u");
    g_bookmark_file_to_file(file, list.constData(), nullptr);
    g_bookmark_file_free(file);
}

QByteArray theirURI(int i)
{
    return "file:///home/someone/theirs-" + QByteArray::number(i) + ".txt";
}

} // namespace

static void BM_RecentListRaceWithAGLibWriter(benchmark::State &state)
{
    const tandro::DesktopRecentFiles::Application us{QStringLiteral("tandro"), QStringLiteral("'/opt/tandro' %u")};
    double theirsLost = 0;
    double oursLost = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("recently-used.xbel"));
        tandro::DesktopRecentFiles recents(list, us);
        QStringList ours;
        for (int i = 0; i < ourNotes; ++i)
            ours.append(dir.filePath(QStringLiteral("ours-%1.md").arg(i)));
        std::atomic<int> theirsDone = 0;
        std::thread theirs([&] {
            for (int i = 0; i < theirNotes; ++i) {
                noteAsAnotherProgram(QFile::encodeName(list), theirURI(i));
                ++theirsDone;
            }
        });
        std::thread our([&] {
            for (int i = 0; i < ourNotes; ++i) {
                while (theirsDone < i * theirNotes / ourNotes)
                    std::this_thread::yield();
                recents.noteOpened(ours[i]);
            }
        });
        theirs.join();
        our.join();
        QEventLoop loop;
        QFutureWatcher<void> written;
        QObject::connect(&written, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
        written.setFuture(recents.written());
        if (!written.isFinished())
            loop.exec();

        GBookmarkFile *file = g_bookmark_file_new();
        g_bookmark_file_load_from_file(file, QFile::encodeName(list).constData(), nullptr);
        for (int i = 0; i < theirNotes; ++i)
            theirsLost += g_bookmark_file_has_item(file, theirURI(i).constData()) ? 0 : 1;
        for (const QString &path : ours) {
            const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
            oursLost += g_bookmark_file_has_item(file, uri.constData()) ? 0 : 1;
        }
        g_bookmark_file_free(file);
    }
    state.counters["theirs_lost"] = benchmark::Counter(theirsLost, benchmark::Counter::kAvgIterations);
    state.counters["ours_lost"] = benchmark::Counter(oursLost, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecentListRaceWithAGLibWriter)->Unit(benchmark::kMillisecond)->Iterations(5);

// The checks after each write wait on the main thread's event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
