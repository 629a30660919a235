// Find in the viewer page over a 100,000-line source text, in the real engine
// (offscreen). Times are measured inside the page with performance.now():
// "answer" is the find itself (count, current match, its marks), "painted"
// runs on to the next painted frame.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_viewer_find
#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerBridgeMessage.h"
#include "TandroKit/Page/ViewerJumpBridge.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"
#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tandro;

namespace {

// The benchmark names below state match counts that follow from this number, so a change here
// makes those names wrong.
constexpr int lineCount = 100000;

// Lets each navigation through and counts how loads end; Page::load() polls the two counters to
// learn the outcome.
class NullNavigation : public SurfaceNavigationObserver {
public:
    void surfaceDidFinishLoad() override { ++finished; }
    void surfaceDidFailLoad() override { ++failed; }
    SurfaceNavigationDecision surfaceShouldNavigate(const SurfaceNavigationRequest &) override
    {
        return SurfaceNavigationDecision::allow;
    }
    int finished = 0;
    int failed = 0;
};

class NullMessages : public SurfaceBridgeMessageObserver {
public:
    void surfaceDidReceiveBridgeMessage(const QString &, const QVariant &) override {}
};

// Runs a nested event loop in 5 ms slices, so replies from the page can arrive while the caller
// blocks. The condition is looked at before the clock, so one that holds at the last look still
// counts. The coarse step does not blur the figures, as those are taken inside the page.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The page with one large source text, its find bar open.
class Page {
public:
    Page()
        : navigation(std::make_shared<NullNavigation>()), messages(std::make_shared<NullMessages>()),
          bridge(navigation, messages)
    {
        QWebEngineView *view = ViewerWebViewFactory::makeWebView(
            {ViewerBridge::stringsScript(), ViewerBridge::hostFeaturesScript(true, true, true)},
            ViewerBridgeMessages::handlerNames(true), &bridge);
        surface = std::make_unique<WebKitRenderSurface>(view);
        surface->page()->setEventBridge(&bridge);
        view->resize(1000, 700);
        // find() waits on requestAnimationFrame, which browsers hold back in hidden pages, so the
        // view has to be shown.
        view->show();
    }
    // A destructor's body runs before the members are destroyed, so the view goes while the bridge
    // it was given a pointer to still exists.
    ~Page() { delete surface->webView(); }

    bool load()
    {
        surface->loadLocalFile(TandroKitResources::viewerPagePath(), TandroKitResources::viewerDirectory());
        // Either outcome ends the wait; a timeout leaves both counters at 0 and so also returns
        // false.
        if (!waitUntil([&] { return navigation->finished + navigation->failed > 0; }) || navigation->finished == 0)
            return false;
        return call(QStringLiteral("return !!(window.tandroViewer && window.tandroViewer.isReady);")).toBool();
    }

    // Turns the asynchronous script call into a blocking one. A script error or a timeout gives an
    // invalid QVariant, which callers convert to false, 0 or an empty string, so a failed find()
    // shows up as zero timings.
    QVariant call(const QString &body)
    {
        std::optional<ScriptCallResult> result;
        surface->callScript(body, [&](const ScriptCallResult &r) { result = r; });
        waitUntil([&] { return result.has_value(); });
        return result && !result->error ? result->value : QVariant();
    }

    void showDocument()
    {
        QString text;
        text.reserve(lineCount * 64);
        // The first arg() fills each %1 and the second fills %2. For i = 139 the line holds
        // value139, item42 (139 % 97) and "label 139".
        for (int i = 0; i < lineCount; ++i)
            text +=
                QStringLiteral("    const value%1 = compute(item%2, \"label %1\"); // line %1\n").arg(i).arg(i % 97);
        call(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source));
        call(*ViewerBridge::awaitRenderScript(text, QStringLiteral("code"), QStringLiteral("javascript")));
        // The find bar comes last, over the finished text; find() needs its input element in the
        // page.
        call(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search")));
    }

    // Types `query` into the find bar; answers the page's own timings (ms).
    QJsonObject find(const QString &query)
    {
        // Setting value from script fires no event, so one is dispatched by hand. Its listeners
        // run before dispatchEvent returns, which is why "answer" covers their work. A frame
        // callback runs ahead of painting, hence the timeout queued from inside it for "painted".
        // The query goes in as a one-element JSON array with its brackets cut off: ["item42"]
        // becomes "item42", quoted and escaped for the script.
        const QString script =
            QStringLiteral("const input = document.querySelector('.tfind-input');"
                           "const start = performance.now();"
                           "input.value = %1; input.dispatchEvent(new Event('input'));"
                           "const answer = performance.now() - start;"
                           "const status = document.querySelector('.tfind-status').textContent;"
                           "await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));"
                           "return JSON.stringify({answer, painted: performance.now() - start, status});")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{query}).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1));
        return QJsonDocument::fromJson(call(script).toString().toUtf8()).object();
    }

    // Members are built in this order, and the bridge's constructor takes both observers, so they
    // must stay declared before it.
    std::shared_ptr<NullNavigation> navigation;
    std::shared_ptr<NullMessages> messages;
    WebKitSurfaceEventBridge bridge;
    std::unique_ptr<WebKitRenderSurface> surface;
};

// Benchmark functions receive just their state, so main() lends them its page through this pointer
// for the length of the run.
Page *thePage = nullptr;

// Google Benchmark wants seconds and the page answers in milliseconds: 4 ms is passed on as 0.004.
// The sums stay in milliseconds, for the callers to divide by the iteration count.
void report(benchmark::State &state, const QJsonObject &timings, double *painted, double *answered = nullptr)
{
    const double answer = timings.value(QStringLiteral("answer")).toDouble();
    state.SetIterationTime(answer / 1000.0);
    *painted += timings.value(QStringLiteral("painted")).toDouble();
    if (answered)
        *answered += answer;
}

// The first search after the text changed builds the text index.
void BM_FindFirstSearchAfterRender(benchmark::State &state)
{
    double painted = 0;
    double answered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The added space changes the text of the first line without adding a match, so the next
        // search meets changed text each time.
        thePage->call(QStringLiteral("const input = document.querySelector('.tfind-input');"
                                     "input.value = ''; input.dispatchEvent(new Event('input'));"
                                     "document.querySelector('.tandro-line').append(' ');"));
        state.ResumeTiming();
        report(state, thePage->find(QStringLiteral("item42")), &painted, &answered);
    }
    state.counters["first_search_ms"] = benchmark::Counter(answered / static_cast<double>(state.iterations()));
    state.counters["painted_ms"] = benchmark::Counter(painted / static_cast<double>(state.iterations()));
}

// Later searches over the same text, each with a different match count.
void BM_FindQuery(benchmark::State &state, const char *query)
{
    double painted = 0;
    const QString other = QStringLiteral("zz-no-match");
    for (auto _ : state) {
        state.PauseTiming();
        // Typing another query first makes the measured one a real change in every iteration. This
        // untimed search also takes on the index building if the text is still unsearched.
        thePage->find(other);
        state.ResumeTiming();
        report(state, thePage->find(QString::fromUtf8(query)), &painted);
    }
    state.counters["painted_ms"] = benchmark::Counter(painted / static_cast<double>(state.iterations()));
}

// The current match moves on.
void BM_FindNext(benchmark::State &state)
{
    // Gives findNext() many matches to step through: the numbers starting with 7 are 1 + 10 + 100
    // + 1,000 + 10,000 = 11,111.
    thePage->find(QStringLiteral("label 7"));
    double total = 0;
    for (auto _ : state) {
        const double ms = thePage
                              ->call(QStringLiteral("const start = performance.now(); window.tandroViewer.findNext();"
                                                    "return performance.now() - start;"))
                              .toDouble();
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    state.counters["find_next_ms"] = benchmark::Counter(total / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_FindFirstSearchAfterRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FindQuery, few_1031_matches, "item42")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// Each generated line contains "label" once, hence one match per line.
BENCHMARK_CAPTURE(BM_FindQuery, many_100000_matches, "label")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_FindQuery, none, "qqqq")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindNext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this when the application object is built, so it is set before that; a platform
    // chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWebEngineProcess();
    QApplication app(argc, argv);
    // Declared after the application, so its widgets are created after it and destroyed before it.
    Page page;
    if (!page.load()) {
        fprintf(stderr, "the viewer page did not load\n");
        return 1;
    }
    page.showDocument();
    thePage = &page;
    // QApplication has already removed the options it knows from argv, leaving the rest for the
    // benchmark library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    thePage = nullptr;
    return 0;
}
