// Reads check the file's identity on every call; writes lock, re-read and
// replace the file. These figures say what a preference read or write costs
// with a realistic domain (a few hundred keys).
#include "TandroKit/Foundation/UserDefaults.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<tandro::UserDefaults> filledDomain(const QTemporaryDir &dir)
{
    auto defaults = tandro::UserDefaults::makeWithFile(dir.filePath(QStringLiteral("bench.json")));
    QVariantMap zooms;
    for (int i = 0; i < 300; ++i)
        zooms.insert(QStringLiteral("/home/user/src/project/docs/file%1.md").arg(i), 1.0 + i / 100.0);
    defaults->setDictionary(QStringLiteral("ViewerZoomLevels"), zooms);
    defaults->setBool(QStringLiteral("ShowHiddenFiles"), true);
    return defaults;
}

} // namespace

static void BM_UserDefaultsReadBool(benchmark::State &state)
{
    QTemporaryDir dir;
    auto defaults = filledDomain(dir);
    for (auto _ : state)
        benchmark::DoNotOptimize(defaults->boolValue(QStringLiteral("ShowHiddenFiles")));
}
BENCHMARK(BM_UserDefaultsReadBool);

static void BM_UserDefaultsReadDictionary(benchmark::State &state)
{
    QTemporaryDir dir;
    auto defaults = filledDomain(dir);
    for (auto _ : state)
        benchmark::DoNotOptimize(defaults->dictionary(QStringLiteral("ViewerZoomLevels")));
}
BENCHMARK(BM_UserDefaultsReadDictionary);

static void BM_UserDefaultsWriteBool(benchmark::State &state)
{
    QTemporaryDir dir;
    auto defaults = filledDomain(dir);
    bool value = false;
    for (auto _ : state) {
        value = !value;
        defaults->setBool(QStringLiteral("ShowHiddenFiles"), value);
    }
}
BENCHMARK(BM_UserDefaultsWriteBool)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
