// tandro-quicklook --thumbnail as the file manager runs it, many times over:
// how many of its pictures show only the empty page and the version badge.
// The file manager keeps a picture once made, so the goal is none; a run
// that makes no picture is counted apart (the file manager asks again).
#include "TandroQuickLook/ThumbnailPicture.h"
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_ThumbnailBlankOf50(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("note.md"));
    QFile file(input);
    file.open(QIODevice::WriteOnly);
    file.write(tandro::bench::markdown(1));
    file.close();
    const QString program = QStringLiteral(TANDRO_BUNDLE_DIR "/tandro-quicklook");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    int blank = 0;
    int refused = 0;
    for (auto _ : state) {
        blank = 0;
        refused = 0;
        for (int run = 0; run < 50; ++run) {
            const QString output = dir.filePath(QStringLiteral("thumb-%1.png").arg(run));
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(program, {QStringLiteral("--thumbnail"), QStringLiteral("256"), input, output});
            const bool finished = process.waitForFinished(60000);
            if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
                !QFile::exists(output)) {
                if (!finished) {
                    process.kill();
                    process.waitForFinished();
                }
                ++refused;
                continue;
            }
            if (tandro::showsOnlyBackground(QImage(output)))
                ++blank;
        }
    }
    state.counters["thumbnail_blank_of_50"] = blank;
    state.counters["thumbnail_refused_of_50"] = refused;
}
BENCHMARK(BM_ThumbnailBlankOf50)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
