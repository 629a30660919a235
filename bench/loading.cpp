// Loading figures: a 1 MB Markdown document through the whole pipeline,
// classifying 100,000 file names, and a 1 GB log: time to its first chunk
// and peak memory while streaming it. The big file is generated in a
// temporary folder at run time and removed afterwards.
#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Loading/LoadingLimits.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace tandro;

namespace {

// A memory figure of /proc/self/status in KiB: "VmHWM" (peak resident,
// restarted by resetPeak()) or "VmRSS" (resident now).
long statusKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

long peakRSSKiB()
{
    return statusKiB("VmHWM");
}

long currentRSSKiB()
{
    return statusKiB("VmRSS");
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString makeFile(const QString &name, qint64 size, const QByteArray &unit)
{
    const QString path = workDir().filePath(name);
    if (QFile::exists(path))
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += unit;
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    return path;
}

ViewerLoadPipeline::Outcome loadFile(const QString &path)
{
    auto inputs = ViewerLoadPipeline::makeInputs(path, FileType(path), std::make_shared<DefaultFileReader>(), {});
    auto future = ViewerLoadPipeline::load(inputs, false, true, MarkdownImageEmbedder::shared());
    future.waitForFinished();
    return future.result();
}

void BM_LoadMarkdown1MB(benchmark::State &state)
{
    const QString path = makeFile(QStringLiteral("doc.md"), 1024 * 1024,
                                  "## Section\n\nSome *text* with `code` and a [link](other.md).\n\n"
                                  "```cpp\nint main() { return 0; }\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n");
    for (auto _ : state) {
        auto outcome = loadFile(path);
        benchmark::DoNotOptimize(outcome);
        if (!std::holds_alternative<ViewerLoadPipeline::WholeText>(outcome))
            state.SkipWithError("not loaded whole");
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_LoadMarkdown1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the local-image fingerprint, on the calling thread.
void BM_LoadMarkdown1MBNoImages(benchmark::State &state)
{
    const QString path = workDir().filePath(QStringLiteral("doc.md"));
    auto inputs = ViewerLoadPipeline::makeInputs(path, FileType(path), std::make_shared<DefaultFileReader>(), {});
    for (auto _ : state)
        benchmark::DoNotOptimize(ViewerLoadPipeline::loadNow(inputs, false, false, nullptr));
}
BENCHMARK(BM_LoadMarkdown1MBNoImages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Classify100kNames(benchmark::State &state)
{
    const char *names[] = {"README.md",  "main.cpp",    "Makefile",       "photo.JPG", "notes.txt",    "data.csv",
                           "index.html", "unknown.xyz", "Dockerfile.dev", "lib.rs",    "build.gradle", "LICENSE"};
    QStringList paths;
    for (int i = 0; i < 100000; ++i)
        paths << QStringLiteral("/home/user/src/project%1/dir/").arg(i % 97) +
                     QLatin1String(names[i % std::size(names)]);
    for (auto _ : state) {
        int known = 0;
        for (const QString &p : paths)
            known += FileType(p).isKnown();
        benchmark::DoNotOptimize(known);
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_Classify100kNames)->Unit(benchmark::kMillisecond);

const QByteArray kLogLine = "2026-12-16T07:00:00.123Z INFO  [worker-7] request handled path=/api/v1/items status=200 "
                            "duration_ms=12\n";

// Runs `work` on a log of state.range(0) MiB once per iteration and reports
// the peak memory the process held above its level before each run.
template <typename Work> void runOnLog(benchmark::State &state, Work work)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    const QString path = makeFile(QStringLiteral("big-%1.log").arg(state.range(0)), size, kLogLine);
    long peakAbove = 0;
    for (auto _ : state) {
        const long before = currentRSSKiB();
        resetPeak();
        auto outcome = loadFile(path);
        const auto *streamed = std::get_if<ViewerLoadPipeline::StreamedText>(&outcome);
        if (!streamed || streamed->text.isEmpty() || !streamed->reader) {
            state.SkipWithError("not streamed");
            break;
        }
        work(*streamed);
        peakAbove = std::max(peakAbove, peakRSSKiB() - before);
    }
    state.counters["peak_MiB_above_start"] = double(peakAbove) / 1024.0;
    state.counters["process_peak_MiB"] = double(peakRSSKiB()) / 1024.0;
}

// Time from asking for the file to holding its first chunk.
void BM_LogFirstChunk(benchmark::State &state)
{
    runOnLog(state, [](const ViewerLoadPipeline::StreamedText &) {});
}
BENCHMARK(BM_LogFirstChunk)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Streams the whole file chunk by chunk, dropping each chunk, as a window
// that keeps asking for more lines would read it (minus keeping the text).
void BM_LogStreamToEnd(benchmark::State &state)
{
    runOnLog(state, [](const ViewerLoadPipeline::StreamedText &streamed) {
        for (;;) {
            auto chunk = streamed.reader->nextChunk();
            if (!chunk || chunk->isAtEnd)
                break;
            benchmark::DoNotOptimize(chunk->text.size());
        }
    });
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024 * 1024);
}
BENCHMARK(BM_LogStreamToEnd)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
