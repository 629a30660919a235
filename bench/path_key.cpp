/*
 * Times tandro::pathKey on two inputs, the current folder and a three-part path below it that is
 * not expected to exist; each path is built before the timed loop.
 */
#include "TandroKit/Files/PathKey.h"

#include <QDir>

#include <benchmark/benchmark.h>

static void BM_PathKeyExisting(benchmark::State &state)
{
    const QString path = QDir::currentPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(tandro::pathKey(path));
}
BENCHMARK(BM_PathKeyExisting);

static void BM_PathKeyMissingTail(benchmark::State &state)
{
    const QString path = QDir::currentPath() + QStringLiteral("/no/such/file.md");
    for (auto _ : state)
        benchmark::DoNotOptimize(tandro::pathKey(path));
}
BENCHMARK(BM_PathKeyMissingTail);

BENCHMARK_MAIN();
