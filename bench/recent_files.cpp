// The desktop's recent list raced: a GLib program notes 400 files (it reads
// the list, adds one, writes a new file and renames it, with no lock, as
// GLib programs do) while we note 60 of ours through DesktopRecentFiles,
// spread over its run. The counters say how many of each side's entries the
// finished list lacks, and how many of our writes gave up.
#include "tandro/Desktop/DesktopRecentFiles.h"

#include <QFile>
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
    double oursFailed = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("recently-used.xbel"));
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
                if (tandro::DesktopRecentFiles::add(list, {ours[i]}, us) !=
                    tandro::DesktopRecentFiles::WriteResult::written)
                    ++oursFailed;
            }
        });
        theirs.join();
        our.join();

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
    state.counters["ours_failed"] = benchmark::Counter(oursFailed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecentListRaceWithAGLibWriter)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
