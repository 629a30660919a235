// The PDF surface on a generated 1,000-page document (made at run time, not
// committed): time to the first painted page beside poppler's own pdftoppm
// on the same file, memory after scrolling through every page, and the time
// to the first find hit.
#include "tandro/PDF/PDFFindModel.h"
#include "tandro/PDF/PDFLayer.h"
#include "tandro/PDF/PDFPageIndicatorModel.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"
#include "tests/support/PDFFixtureWriter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using namespace tandro;

// Set by main() before the benchmarks run, then read by each Surface and by pdftoppmMs().
QString thePDF;
// Borrowed from main(), which owns the folder on its stack and puts this back to null once the
// benchmarks are done.
QTemporaryDir *theFolder = nullptr;

// Thirty "lazy dog" lines on each page make 30,000 hits, while "needle" stands on page 1000 alone.
// BM_Find and BM_FindTypedOn rely on both.
void writeDocument(const QString &path)
{
    std::vector<test::PDFFixturePage> pages;
    for (int page = 1; page <= 1000; ++page) {
        test::PDFFixturePage fixture;
        for (int line = 1; line <= 30; ++line)
            fixture.lines
                << QStringLiteral("Page %1 line %2: the quick brown fox jumps over the lazy dog").arg(page).arg(line);
        if (page == 1000)
            fixture.lines << QStringLiteral("a needle at the very end");
        pages.push_back(fixture);
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(test::makePDF(pages));
}

// The kernel gives the figure in kB after the six characters "VmRSS:", so a line holding 204800 kB
// comes out as 200. Returns 0 when there is no such line.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// One window's PDF pieces.
struct Surface {
    Surface()
    {
        layer.resize(1000, 800);
        layer.show();
        indicator.observe();
    }
    // Declared first because the three members below are built with a pointer to it. Members are
    // destroyed in reverse order, so it also outlives them.
    PDFViewProxy proxy;
    PDFFindModel find{&proxy, nullptr};
    PDFPageIndicatorModel indicator{&proxy};
    PDFLayer layer{&proxy, &find, &indicator};
    // Raised by each openAndPaint(), so the layer is handed the same bytes under a new content
    // revision.
    int revision = 0;

    // From the file on disk to the first page painted on screen.
    double openAndPaint()
    {
        // Returns milliseconds, or -1 when either ten-second wait runs out. Reading the file is
        // inside the measured time.
        QElapsedTimer timer;
        timer.start();
        QFile file(thePDF);
        file.open(QIODevice::ReadOnly);
        PDFLayerInput input;
        input.contentRevision = ++revision;
        input.data = file.readAll();
        // The spy has to exist before update(), or a signal sent during that call would be missed.
        QSignalSpy applied(&layer, &PDFLayer::documentApplied);
        layer.update(input);
        // wait() only notices a signal that arrives after it starts, so the count is checked first
        // for one already received.
        if (applied.count() == 0 && !applied.wait(10000))
            return -1;
        PDFSurfaceView *view = layer.view();
        if (!QTest::qWaitFor([&] { return view->visiblePagesDrawn(); }, 10000))
            return -1;
        // repaint() paints before it returns, where update() would only queue the work, so the
        // time below includes the painting.
        view->viewport()->repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

// Wall time in milliseconds of a whole pdftoppm process, start-up included, drawing page 1 alone
// at 96 dpi into theFolder. Returns -1 when the tool is not on the path.
double pdftoppmMs()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return -1;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(tool, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                         QStringLiteral("-r"), QStringLiteral("96"), thePDF, theFolder->filePath("page")});
    process.waitForFinished(30000);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Below zero means not measured yet. It keeps the first result of the process, when the least is
// already loaded, apart from the average.
double coldFirstPageMs = -1;

void BM_FirstPage(benchmark::State &state)
{
    double ours = 0;
    double tool = 0;
    int runs = 0;
    for (auto _ : state) {
        Surface surface;
        const double painted = surface.openAndPaint();
        if (coldFirstPageMs < 0)
            coldFirstPageMs = painted;
        // Runs between the iterations' own measurements: with manual time only the value given to
        // SetIterationTime() counts, so the tool's time stays out of ours.
        const double yardstick = pdftoppmMs();
        ours += painted;
        tool += yardstick;
        ++runs;
        state.SetIterationTime(painted / 1000.0);
    }
    state.counters["first_page_ms"] = ours / runs;
    state.counters["first_page_cold_ms"] = coldFirstPageMs;
    // Without the tool each run adds -1, so five runs give -5 and the label is set in place of a
    // counter.
    if (tool >= 0)
        state.counters["pdftoppm_ms"] = tool / runs;
    else
        state.SetLabel("pdftoppm not installed: no yardstick");
}
BENCHMARK(BM_FirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollThrough(benchmark::State &state)
{
    for (auto _ : state) {
        Surface surface;
        QCoreApplication::processEvents();
        // The baseline is taken with the widgets built and their pending events handled but no
        // document open, so the difference below leaves out the cost of the empty surface.
        const double empty = residentMiB();
        QElapsedTimer timer;
        timer.start();
        surface.openAndPaint();
        PDFSurfaceView *view = surface.layer.view();
        QScrollBar *bar = view->verticalScrollBar();
        // One screen at a time to the end, each screen drawn before the next.
        for (int offset = 0; offset <= bar->maximum(); offset += view->viewport()->height()) {
            bar->setValue(offset);
            view->viewport()->repaint();
            (void)QTest::qWaitFor([&] { return view->visiblePagesDrawn(); }, 10000);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Read while the surface is still alive; it is destroyed at the end of the iteration,
        // along with its cached pages.
        state.counters["scrolled_MB"] = residentMiB() - empty;
        state.counters["cache_MB"] = double(view->cachedBytes()) / (1024.0 * 1024.0);
        state.counters["pages"] = view->pageCount();
    }
}
BENCHMARK(BM_ScrollThrough)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// From the query to its first hit shown, and to the end of the search. The
// first-hit counter is named by the case: a hit on every page, or the only
// hit on the last page (every page must be read before it shows).
void BM_Find(benchmark::State &state, const char *query, const char *firstCounter)
{
    Surface surface;
    surface.openAndPaint();
    double first = 0;
    double all = 0;
    int runs = 0;
    for (auto _ : state) {
        surface.find.close();
        surface.revision++;
        // A fresh document each run, so no text is cached from the last one.
        surface.openAndPaint();
        surface.find.open();
        QElapsedTimer timer;
        timer.start();
        surface.find.setQuery(QString::fromUtf8(query));
        surface.find.restartSearch();
        (void)QTest::qWaitFor([&] { return !surface.find.matches().empty(); }, 30000);
        // The timer keeps running after this reading, so the time for the whole search includes
        // the time to the first hit.
        first += double(timer.nsecsElapsed()) / 1e6;
        (void)QTest::qWaitFor([&] { return !surface.find.isSearching(); }, 60000);
        all += double(timer.nsecsElapsed()) / 1e6;
        ++runs;
        state.SetIterationTime(first / runs / 1000.0);
        state.counters["matches"] = double(surface.find.matches().size());
    }
    state.counters[firstCounter] = first / runs;
    state.counters["find_all_ms"] = all / runs;
}
BENCHMARK_CAPTURE(BM_Find, every_page, "lazy dog", "find_first_ms")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Find, last_page_only, "needle", "find_last_page_ms")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Typing on: the second query finds the text already read.
void BM_FindTypedOn(benchmark::State &state)
{
    Surface surface;
    surface.openAndPaint();
    surface.find.open();
    surface.find.setQuery(QStringLiteral("needl"));
    // This untimed search runs to its end before the loop starts, so the timed ones follow a
    // complete pass over the document.
    surface.find.restartSearch();
    (void)QTest::qWaitFor([&] { return !surface.find.isSearching(); }, 60000);
    double all = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The query alternates so that each search differs from the one before: needle, needl,
        // needle, needl, needle over the five runs.
        surface.find.setQuery(runs % 2 ? QStringLiteral("needl") : QStringLiteral("needle"));
        surface.find.restartSearch();
        (void)QTest::qWaitFor([&] { return !surface.find.isSearching(); }, 60000);
        all += double(timer.nsecsElapsed()) / 1e6;
        ++runs;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["find_again_all_ms"] = all / runs;
}
BENCHMARK(BM_FindTypedOn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is built, since the platform plugin is chosen there. A
    // platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    theFolder = &folder;
    thePDF = folder.filePath(QStringLiteral("thousand-pages.pdf"));
    // The document is written once, before any benchmark runs, so making it is in none of the
    // times.
    writeDocument(thePDF);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFolder = nullptr;
    return 0;
}
