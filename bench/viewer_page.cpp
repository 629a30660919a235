// Render script to painted page, in the real engine: a 1 MB Markdown file
// with code fences, a 5 MB CSV, and a Markdown file with Mermaid diagrams
// (text painted before the diagrams are drawn).
#include "TandroKit/ViewerBridge.h"

#include "tests/support/ViewerPageHarness.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

using namespace tandro;

namespace {

test::ViewerPageHarness *sharedPage()
{
    static std::unique_ptr<test::ViewerPageHarness> page = [] {
        auto harness = std::make_unique<test::ViewerPageHarness>();
        if (!harness->load())
            qFatal("the viewer page did not load");
        return harness;
    }();
    return page.get();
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

QString markdownWithDiagrams(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("## Diagram %1\n\nText before.\n\n```mermaid\ngraph LR\n  A%1[Start] --> B%1{Check}\n"
                               "  B%1 -->|yes| C%1[Done]\n  B%1 -->|no| A%1\n```\n\n")
                    .arg(i);
    return text;
}

void renderAndTime(benchmark::State &state, const QString &content, const QString &type, const char *timing)
{
    auto *page = sharedPage();
    const auto script = ViewerBridge::awaitRenderScript(content, type, std::nullopt);
    double total = 0;
    for (auto _ : state) {
        if (!page->runAwaited(*script, 120000)) {
            state.SkipWithError("render failed");
            break;
        }
        const double ms =
            page->evaluate(QStringLiteral("window.tandroViewer.lastRenderTimings().%1").arg(QLatin1String(timing)))
                .toDouble();
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = benchmark::Counter(total / double(state.iterations()));
    state.counters["MB"] = double(content.toUtf8().size()) / 1e6;
}

void BM_Markdown1MBPainted(benchmark::State &state)
{
    renderAndTime(state, markdownWithFences(1024 * 1024), QStringLiteral("md"), "painted");
}

void BM_Csv5MBPainted(benchmark::State &state)
{
    renderAndTime(state, csv(5 * 1024 * 1024), QStringLiteral("csv"), "painted");
}

void BM_MermaidTextPainted(benchmark::State &state)
{
    renderAndTime(state, markdownWithDiagrams(20), QStringLiteral("md"), "painted");
}

void BM_MermaidAllDrawn(benchmark::State &state)
{
    renderAndTime(state, markdownWithDiagrams(20), QStringLiteral("md"), "finished");
}

} // namespace

BENCHMARK(BM_Markdown1MBPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Csv5MBPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MermaidTextPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MermaidAllDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
