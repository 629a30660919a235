// Render script to painted page, in the real engine: a 1 MB Markdown file
// with code fences, a 5 MB CSV, a 5 MB Markdown changelog streamed in chunks
// and rendered at once, and a Markdown file with Mermaid diagrams (text
// painted before the diagrams are drawn).
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"

#include "tests/support/ViewerPageHarness.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

using namespace tandro;

namespace {

// A fresh page per benchmark, so one benchmark's leftovers cannot slow another.
std::unique_ptr<test::ViewerPageHarness> freshPage()
{
    auto harness = std::make_unique<test::ViewerPageHarness>();
    if (!harness->load())
        qFatal("the viewer page did not load");
    return harness;
}

// One timing of the page's last render (see `lastRenderTimings`), in ms.
double renderTiming(test::ViewerPageHarness &page, const char *name)
{
    return page.evaluate(QStringLiteral("window.tandroViewer.lastRenderTimings().%1").arg(QLatin1String(name)))
        .toDouble();
}

// Splits text into chunks of about `bytes`, each ending after a line feed,
// as the load pipeline streams long text.
QStringList chunks(const QString &text, qsizetype bytes)
{
    QStringList parts;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.lastIndexOf(QLatin1Char('\n'), std::min(start + bytes, text.size() - 1));
        if (end < start)
            end = text.size() - 1;
        parts.append(text.mid(start, end + 1 - start));
        start = end + 1;
    }
    return parts;
}

QString markdownWithFences(qsizetype bytes)
{
    QString text;
    int section = 0;
    while (text.size() < bytes) {
        ++section;
        text += QStringLiteral("## Section %1\n\nSome *prose* with `inline code`, a [link](other.md) and **bold** text "
                               "that goes on for a while to make a paragraph of ordinary length.\n\n"
                               "| a | b | c |\n|---|---|--:|\n| 1 | two | 3.5 |\n| 4 | five | 6 |\n\n"
                               "```cpp\nint add%1(int a, int b) {\n    // sum\n    return a + b * %1;\n}\n```\n\n"
                               "- item one\n- item two\n  - nested\n\n")
                    .arg(section);
    }
    return text;
}

QString csv(qsizetype bytes)
{
    QString text = QStringLiteral("id,name,amount,ratio,note\n");
    int row = 0;
    while (text.size() < bytes) {
        ++row;
        text += QStringLiteral("%1,name %1,%2,%3,\"note, %1\"\n").arg(row).arg(row * 137 - 50000).arg(row * 0.125);
    }
    return text;
}

// A changelog of three projects joined into one file (as release notes of a
// bundle are): each release a heading and a list of changes that refer to
// issues, pull requests and advisories by reference links, each project's
// links defined in one list at its end, as such files keep them.
QString joinedChangelogs(qsizetype bytes)
{
    const qsizetype perProject = bytes / 3;
    QString text;
    for (int project = 1; project <= 3; ++project) {
        text += QStringLiteral("# Project %1 changes\n\n").arg(project);
        const qsizetype end = text.size() + perProject;
        QString links;
        int release = 0;
        while (text.size() + links.size() < end) {
            ++release;
            text += QStringLiteral("## [%1.%2.0] - 2024-01-%3\n\n").arg(project).arg(release).arg(release % 28 + 1);
            for (int change = 0; change < 6; ++change) {
                const int id = project * 100000 + release * 10 + change;
                text += QStringLiteral("- Fixes the case where the parser read `value<T>` as *markup*, so that "
                                       "**every** later line showed in the wrong place");
                if (change % 3 == 0) {
                    text += QStringLiteral(" ([#%1])").arg(id);
                    links += QStringLiteral("[#%1]: https://example.org/p%2/issues/%1\n").arg(id).arg(project);
                }
                if (change == 4) {
                    text += QStringLiteral("; see [CVE-2024-%1]").arg(id);
                    links += QStringLiteral("[CVE-2024-%1]: https://example.org/cve/%1\n").arg(id);
                }
                text += QStringLiteral(".\n");
            }
            links += QStringLiteral("[%1.%2.0]: https://example.org/p%1/compare/%2\n").arg(project).arg(release);
            text += QStringLiteral("\n");
        }
        text += links + QStringLiteral("\n");
    }
    return text;
}

QString markdownWithDiagrams(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("## Diagram %1\n\nText before.\n\n```mermaid\ngraph LR\n  A%1[Start] --> B%1{Check}\n"
                               "  B%1 -->|yes| C%1[Done]\n  B%1 -->|no| A%1\n```\n\n")
                    .arg(i);
    return text;
}

// `firstParts`: other timings of the first render, each reported as a counter
// of its own (timing name, counter name).
void renderAndTime(benchmark::State &state, const QString &content, const QString &type, const char *timing,
                   std::initializer_list<std::pair<const char *, const char *>> firstParts = {})
{
    auto page = freshPage();
    const auto script = ViewerBridge::awaitRenderScript(content, type, std::nullopt);
    double total = 0;
    double first = -1;
    for (auto _ : state) {
        if (!page->runAwaited(*script, 120000)) {
            state.SkipWithError("render failed");
            break;
        }
        const double ms = renderTiming(*page, timing);
        total += ms;
        if (first < 0) {
            first = ms;
            for (const auto &[part, counter] : firstParts)
                state.counters[counter] = renderTiming(*page, part);
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = benchmark::Counter(total / double(state.iterations()));
    // The first render of a fresh page loads what the type needs (Mermaid's library).
    state.counters["first_ms"] = first;
    if (state.iterations() > 1)
        state.counters["later_ms"] = (total - first) / double(state.iterations() - 1);
    state.counters["MB"] = double(content.toUtf8().size()) / 1e6;
}

// The first screen painted, then the whole document laid out and searchable
// (the render's promise settled: find, bars and diff see all of it).
void BM_Markdown1MB(benchmark::State &state)
{
    auto page = freshPage();
    const QString content = markdownWithFences(1024 * 1024);
    const auto script = ViewerBridge::awaitRenderScript(content, QStringLiteral("md"), std::nullopt);
    double firstScreen = 0;
    double complete = 0;
    for (auto _ : state) {
        if (!page->runAwaited(*script, 120000)) {
            state.SkipWithError("render failed");
            break;
        }
        const QJsonObject timings =
            QJsonDocument::fromJson(
                page->evaluate(QStringLiteral("JSON.stringify(window.tandroViewer.lastRenderTimings())"))
                    .toString()
                    .toUtf8())
                .object();
        const double painted = timings.value(QStringLiteral("painted")).toDouble();
        const QJsonValue first = timings.value(QStringLiteral("firstScreen"));
        firstScreen += first.isDouble() ? first.toDouble() : painted;
        complete += painted;
        state.SetIterationTime((first.isDouble() ? first.toDouble() : painted) / 1000.0);
    }
    state.counters["first_screen_ms"] = firstScreen / double(state.iterations());
    state.counters["complete_ms"] = complete / double(state.iterations());
    state.counters["MB"] = double(content.toUtf8().size()) / 1e6;
}

// A 5 MB CSV arrives as the load pipeline streams it: the first 512 KB chunk
// is rendered, the other chunks are appended. Reported: the first chunk
// painted (manual time), every chunk appended and painted ("all_chunks_ms"),
// and the wall time from the render's start until the rows far from the
// view, built in later tasks, are all in ("all_rows_built_ms").
void BM_Csv5MBStreamed(benchmark::State &state)
{
    auto page = freshPage();
    const QString text = csv(5 * 1024 * 1024);
    const QStringList parts = chunks(text, 512 * 1024);
    double firstTotal = 0;
    double allTotal = 0;
    double builtTotal = 0;
    for (auto _ : state) {
        page->evaluate(QStringLiteral("window.__csvStart = performance.now(); true"));
        if (!page->runAwaited(*ViewerBridge::awaitRenderScript(parts.first(), QStringLiteral("csv"), std::nullopt),
                              300000)) {
            state.SkipWithError("render failed");
            break;
        }
        // The first chunk's first screen (its painted whole when it is short
        // or the page has no such timing), and the whole first chunk.
        const double first =
            page->evaluate(QStringLiteral("(function () { var t = window.tandroViewer.lastRenderTimings();"
                                          " return t.firstScreen === undefined || t.firstScreen === null"
                                          " ? t.painted : t.firstScreen; })()"))
                .toDouble();
        const double whole = renderTiming(*page, "painted");
        double appended = 0;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString body = QStringLiteral("const t = performance.now(); %1 await new Promise(function (r) { "
                                                "requestAnimationFrame(function () { setTimeout(r, 0); }); }); "
                                                "window.__appendMs = performance.now() - t;")
                                     .arg(*ViewerBridge::appendChunkScript(parts.at(i), QStringLiteral("csv")));
            if (!page->runAwaited(body, 300000)) {
                state.SkipWithError("append failed");
                break;
            }
            appended += page->evaluate(QStringLiteral("window.__appendMs")).toDouble();
        }
        if (!page->runAwaited(QStringLiteral("while (document.querySelector('.tandro-csv-pending')) "
                                             "await new Promise(function (r) { setTimeout(r, 2); }); "
                                             "window.__builtMs = performance.now() - window.__csvStart;"),
                              300000)) {
            state.SkipWithError("rows not built");
            break;
        }
        builtTotal += page->evaluate(QStringLiteral("window.__builtMs")).toDouble();
        firstTotal += first;
        allTotal += whole + appended;
        state.SetIterationTime(first / 1000.0);
    }
    state.counters["first_chunk_ms"] = firstTotal / double(state.iterations());
    state.counters["all_chunks_ms"] = allTotal / double(state.iterations());
    state.counters["all_rows_built_ms"] = builtTotal / double(state.iterations());
    state.counters["chunks"] = double(parts.size());
    state.counters["MB"] = double(text.toUtf8().size()) / 1e6;
}

// A 5 MB Markdown changelog arrives as the load pipeline streams it: the
// first 512 KB chunk is rendered, the others appended; a chunk that defines
// links earlier text referred to has that text drawn again. Reported: the
// wall time from the render's start until the last chunk's text is settled
// ("streamed_ms", manual time), the same text rendered at once
// ("at_once_ms", until painted) and how often the streamed text was drawn
// again as a whole ("redrawn").
void BM_MarkdownChangelog5MBStreamed(benchmark::State &state)
{
    auto page = freshPage();
    const QString text = joinedChangelogs(5 * 1024 * 1024 + 256 * 1024);
    const QStringList parts = chunks(text, 512 * 1024);
    const auto atOnce = ViewerBridge::awaitRenderScript(text, QStringLiteral("md"), std::nullopt);
    // Each chunk comes a frame after the one before, as a reader delivers
    // them; whether a step is done is asked often, so the harness's waits
    // add little to the page's pace.
    const int pollMs = 2;
    double streamedTotal = 0;
    double atOnceTotal = 0;
    double redrawnTotal = 0;
    for (auto _ : state) {
        // A document drawn again whole takes the shown article away, in place
        // or with the root that holds it.
        page->evaluate(
            QStringLiteral("window.__redrawn = 0; window.__redraws?.disconnect();"
                           " window.__redraws = new MutationObserver((records) => { for (const r of records)"
                           " for (const n of r.removedNodes) if (n.nodeType === 1 && (n.tagName === 'ARTICLE'"
                           " || n.querySelector('article'))) window.__redrawn++; });"
                           " window.__mdStart = performance.now(); true"));
        // As the host does, each part comes after word of whether more follows.
        page->evaluate(ViewerBridge::truncatedScript(true, parts.first().count(QLatin1Char('\n')), false));
        if (!page->runAwaited(*ViewerBridge::awaitRenderScript(parts.first(), QStringLiteral("md"), std::nullopt),
                              300000, pollMs)) {
            state.SkipWithError("render failed");
            break;
        }
        page->evaluate(QStringLiteral("{ const root = document.getElementById('tandro-document');"
                                      " window.__redraws.observe(root, { childList: true });"
                                      " window.__redraws.observe(root.parentElement, { childList: true }); } true"));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString body = QStringLiteral("%1 %2 await new Promise(function (r) { "
                                                "requestAnimationFrame(function () { setTimeout(r, 0); }); });")
                                     .arg(ViewerBridge::truncatedScript(i + 1 < parts.size(), 0, false),
                                          *ViewerBridge::appendChunkScript(parts.at(i), QStringLiteral("md")));
            if (!page->runAwaited(body, 300000, pollMs)) {
                state.SkipWithError("append failed");
                break;
            }
        }
        if (!page->runAwaited(QStringLiteral("await window.tandroViewer.whenSettled();"
                                             " await new Promise(function (r) { requestAnimationFrame(function () {"
                                             " setTimeout(r, 0); }); });"
                                             " window.__mdMs = performance.now() - window.__mdStart;"),
                              300000, pollMs)) {
            state.SkipWithError("streamed text not settled");
            break;
        }
        const double streamed = page->evaluate(QStringLiteral("window.__mdMs")).toDouble();
        redrawnTotal += page->evaluate(QStringLiteral("window.__redrawn")).toDouble();
        if (!page->runAwaited(*atOnce, 300000)) {
            state.SkipWithError("render at once failed");
            break;
        }
        atOnceTotal += renderTiming(*page, "painted");
        streamedTotal += streamed;
        state.SetIterationTime(streamed / 1000.0);
    }
    state.counters["streamed_ms"] = streamedTotal / double(state.iterations());
    state.counters["at_once_ms"] = atOnceTotal / double(state.iterations());
    state.counters["redrawn"] = redrawnTotal / double(state.iterations());
    state.counters["chunks"] = double(parts.size());
    state.counters["MB"] = double(text.toUtf8().size()) / 1e6;
}

// A Markdown file too long to load whole: its first 512 KB is rendered while
// the host says more is to come. The page draws a few screens and the rest
// of the text a moment later. Reported: the longest task the page ran from
// the render until a second after the text was all drawn ("longest_task_ms",
// manual time; tasks over 50 ms only, as the engine reports long tasks), and
// how long until the text was all drawn ("drawn_ms").
void BM_MarkdownTruncatedHeldText(benchmark::State &state)
{
    auto page = freshPage();
    const QString first = chunks(joinedChangelogs(5 * 1024 * 1024), 512 * 1024).first();
    const auto render = ViewerBridge::awaitRenderScript(first, QStringLiteral("md"), std::nullopt);
    double longestTotal = 0;
    double drawnTotal = 0;
    for (auto _ : state) {
        page->evaluate(QStringLiteral(
            "window.__longest = 0; window.__tasks?.disconnect();"
            " window.__tasks = new PerformanceObserver((list) => { for (const e of list.getEntries())"
            " window.__longest = Math.max(window.__longest, e.duration); });"
            " window.__tasks.observe({ entryTypes: ['longtask'] }); window.__heldStart = performance.now(); true"));
        page->evaluate(ViewerBridge::truncatedScript(true, first.count(QLatin1Char('\n')), false));
        if (!page->runAwaited(*render, 300000) ||
            !page->runAwaited(QStringLiteral("await window.tandroViewer.whenSettled();"
                                             " window.__drawnMs = performance.now() - window.__heldStart;"
                                             " await new Promise((r) => setTimeout(r, 1000));"),
                              300000)) {
            state.SkipWithError("render failed");
            break;
        }
        const double longest = page->evaluate(QStringLiteral("window.__longest")).toDouble();
        longestTotal += longest;
        drawnTotal += page->evaluate(QStringLiteral("window.__drawnMs")).toDouble();
        state.SetIterationTime(longest / 1000.0);
    }
    state.counters["longest_task_ms"] = longestTotal / double(state.iterations());
    state.counters["drawn_ms"] = drawnTotal / double(state.iterations());
}

// An SVG file of about 1 MB drawn until painted (its image loaded, or its
// failure shown): `state.range(0)` picks a prolog before a small drawing of
// doctypes (0), comments (1) or processing instructions (2), or an ordinary
// drawing of 1 MB of paths (3). Reading where the root starts and what the
// engine is given stays within a frame or two of the ordinary drawing.
void BM_SvgLongProlog(benchmark::State &state)
{
    const char *parts[] = {"<!DOCTYPE svg>\n", "<!-- a comment in the prolog -->\n", "<?pi some data?>\n"};
    const QString drawing = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\"><rect width=\"200\" height=\"100\" "
        "fill=\"teal\"/>");
    QString text;
    if (state.range(0) < 3) {
        const QString part = QLatin1String(parts[state.range(0)]);
        text = part.repeated(1000 * 1000 / part.size()) + drawing + QStringLiteral("</svg>\n");
    } else {
        text = drawing;
        for (int i = 0; text.size() < 1000 * 1000; ++i)
            text += QStringLiteral("<path d=\"M%1 0 L%1 100\" stroke=\"black\"/>\n").arg(i % 200);
        text += QStringLiteral("</svg>\n");
    }
    const char *labels[] = {"doctypes", "comments", "processing instructions", "ordinary drawing"};
    state.SetLabel(labels[state.range(0)]);
    renderAndTime(state, text, QStringLiteral("svg"), "painted");
}

void BM_MermaidTextPainted(benchmark::State &state)
{
    renderAndTime(state, markdownWithDiagrams(20), QStringLiteral("md"), "painted");
}

// Diagrams are drawn when they come near the view: "finished" is the render
// settled with the diagrams in view drawn. Of the fresh page's first render
// also: the text painted, the diagram library at hand for the first diagram
// (loaded and started after the text), the first diagram in place.
void BM_MermaidInViewDrawn(benchmark::State &state)
{
    renderAndTime(
        state, markdownWithDiagrams(20), QStringLiteral("md"), "finished",
        {{"painted", "first_text_ms"}, {"diagramLibrary", "first_library_ms"}, {"firstDiagram", "first_diagram_ms"}});
}

// A document window's page that already shows a note loads the diagram
// library while idle; the diagrams it is given as soon as the library is up
// are timed as "finished" above.
void BM_MermaidInViewDrawnInOpenView(benchmark::State &state)
{
    double first = 0;
    for (auto _ : state) {
        test::ViewerPageHarness page({ViewerBridge::diagramPreloadScript(true)});
        if (!page.load())
            qFatal("the viewer page did not load");
        if (!page.runAwaited(*ViewerBridge::awaitRenderScript(QStringLiteral("# Notes\n\nA short note.\n"),
                                                              QStringLiteral("md"), std::nullopt)) ||
            !page.waitFor(QStringLiteral("window.tandroMermaid"), 30000)) {
            state.SkipWithError("the library did not load while idle");
            break;
        }
        if (!page.runAwaited(
                *ViewerBridge::awaitRenderScript(markdownWithDiagrams(20), QStringLiteral("md"), std::nullopt),
                120000)) {
            state.SkipWithError("render failed");
            break;
        }
        const double ms = renderTiming(page, "finished");
        first += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["first_in_open_view_ms"] = first / double(state.iterations());
}

// A new page in a renderer process whose earlier page drew diagrams (views
// of the application share one process): the engine keeps the library's
// compiled code for the process, so only the first page pays for compiling it.
void BM_MermaidInViewDrawnInNewPageOfAWarmProcess(benchmark::State &state)
{
    double first = 0;
    const auto script = ViewerBridge::awaitRenderScript(markdownWithDiagrams(20), QStringLiteral("md"), std::nullopt);
    for (auto _ : state) {
        auto page = freshPage();
        if (!page->runAwaited(*script, 120000) || !page->load() || !page->runAwaited(*script, 120000)) {
            state.SkipWithError("render failed");
            break;
        }
        const double ms = renderTiming(*page, "finished");
        first += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["first_in_new_page_ms"] = first / double(state.iterations());
}

} // namespace

BENCHMARK(BM_Markdown1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Csv5MBStreamed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MarkdownChangelog5MBStreamed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MarkdownTruncatedHeldText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SvgLongProlog)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MermaidTextPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MermaidInViewDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MermaidInViewDrawnInOpenView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MermaidInViewDrawnInNewPageOfAWarmProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWebEngineProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
