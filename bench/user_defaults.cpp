// Reads check the file's identity on every call; writes lock, re-read and
// replace the file. These figures say what a preference read or write costs
// with a realistic domain (a few hundred keys).
#include "TandroKit/Bookmarks/BookmarkStore.h"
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

// What each opened file asks, several times, with a large bookmark list
// (20,000); the recent list written since the list was read.
static void BM_IsBookmarkedAmong20000(benchmark::State &state)
{
    QTemporaryDir dir;
    auto defaults = tandro::UserDefaults::makeWithFile(dir.filePath(QStringLiteral("bench.json")));
    QVariantList entries;
    for (int i = 0; i < 20000; ++i)
        entries.append(QVariantMap{{QStringLiteral("path"), QStringLiteral("/home/user/notes/note%1.md").arg(i)}});
    defaults->setObject(QStringLiteral("Bookmarks"), QVariantMap{{QStringLiteral("entries"), entries}});
    tandro::BookmarkStore store(*defaults);
    store.isBookmarked(QStringLiteral("/home/user/notes/note0.md"));
    defaults->setStringList(QStringLiteral("RecentDocuments"), {QStringLiteral("/home/user/notes/note1.md")});
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.isBookmarked(QStringLiteral("/home/user/notes/note%1.md").arg(i++ % 20000)));
}
BENCHMARK(BM_IsBookmarkedAmong20000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
