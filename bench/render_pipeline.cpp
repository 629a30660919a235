// Rendering figures: process start to a painted page (the preview host's
// thumbnail run), thirty renders in a row of a 1 MB Markdown file (also after a
// diagram was drawn), and the memory each additional web view costs. Run
// offscreen, or under xvfb-run with QT_QPA_PLATFORM=xcb for the start-up figure
// on a display server.
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

using namespace tandro;

namespace {

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString writeMarkdown(const QString &name, qint64 targetBytes)
{
    QByteArray text = "# Benchmark document\n\n";
    int section = 0;
    while (text.size() < targetBytes) {
        ++section;
        text += "## Section " + QByteArray::number(section) +
                "\n\nSome *emphasis*, `code`, a [link](other.md) and a list:\n\n"
                "- one\n- two\n- three\n\n```cpp\nint main() { return " +
                QByteArray::number(section) +
                "; }\n```\n\n"
                "| a | b |\n|---|---|\n| 1 | 2 |\n\n";
    }
    const QString path = workDir().filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return condition();
}

// Resident memory of this process and every process below it (the engine's
// helpers), in kB.
qint64 residentTreeKB(qint64 pid = QCoreApplication::applicationPid())
{
    qint64 total = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                total += line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                total += residentTreeKB(child.trimmed().toLongLong());
        }
    }
    return total;
}

struct ViewerUnderTest {
    ViewerRenderer renderer;
    WebKitRenderSurface *surface = nullptr;
    ViewerUnderTest()
    {
        surface = WebKitRenderSurface::make(renderer);
        surface->webView()->resize(1000, 800);
        surface->webView()->show();
        waitUntil([&] { return renderer.readiness().isReady(); });
    }
    // Waits until the page has rendered and painted the revision.
    void renderAndWait(const QString &text, qint64 revision, const QString &path)
    {
        renderer.updateContent(
            {.content = text, .contentRevision = revision, .fileType = FileType(path), .filePath = path});
        waitUntil([&] { return renderer.rendered().contentRevision == revision; });
        bool painted = false;
        // Long documents fill in after their first screen: wait for the page
        // to say the render settled (a page without that signal: two frames).
        surface->callScript(
            QStringLiteral("if (window.tandroViewer.whenSettled) await window.tandroViewer.whenSettled();"
                           "await new Promise(function (r) { requestAnimationFrame(function () {"
                           " requestAnimationFrame(r); }); });"),
            [&](const ScriptCallResult &) { painted = true; });
        waitUntil([&] { return painted; });
    }
};

} // namespace

// Runs `program arguments` to its end; false when it failed.
bool runProcess(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) ||
        env.value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("offscreen"))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Whole process, start to a thumbnail of a small Markdown file, beside the
// least Qt WebEngine program that loads the same text as HTML and grabs it
// (this program run with --yardstick-thumbnail), in one run.
static void BM_ProcessStartToPaintedPage(benchmark::State &state)
{
    const QString doc = writeMarkdown(QStringLiteral("start.md"), 20 * 1024);
    const QString program = QStringLiteral(TANDRO_BUNDLE_DIR "/tandro-quicklook");
    const QString output = workDir().filePath(QStringLiteral("thumb.png"));
    for (auto _ : state) {
        if (!runProcess(program, {QStringLiteral("--thumbnail"), QStringLiteral("256"), doc, output}))
            state.SkipWithError("tandro-quicklook failed");
    }
}
BENCHMARK(BM_ProcessStartToPaintedPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same with one Mermaid diagram: the thumbnail waits for the page to say
// the diagram is drawn.
static void BM_ProcessStartToPaintedPageWithDiagram(benchmark::State &state)
{
    const QString doc = workDir().filePath(QStringLiteral("diagram.md"));
    QFile file(doc);
    file.open(QIODevice::WriteOnly);
    file.write("# Diagram\n\nText before.\n\n```mermaid\ngraph LR\n  A[Start] --> B{Check}\n  B -->|yes| C[Done]\n"
               "  B -->|no| A\n```\n\nText after.\n");
    file.close();
    const QString program = QStringLiteral(TANDRO_BUNDLE_DIR "/tandro-quicklook");
    const QString output = workDir().filePath(QStringLiteral("thumb-diagram.png"));
    for (auto _ : state) {
        if (!runProcess(program, {QStringLiteral("--thumbnail"), QStringLiteral("256"), doc, output}))
            state.SkipWithError("tandro-quicklook failed");
    }
}
BENCHMARK(BM_ProcessStartToPaintedPageWithDiagram)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

static void BM_YardstickLeastWebEngineThumbnail(benchmark::State &state)
{
    const QString doc = writeMarkdown(QStringLiteral("start.md"), 20 * 1024);
    const QString output = workDir().filePath(QStringLiteral("thumb-yardstick.png"));
    for (auto _ : state) {
        if (!runProcess(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--yardstick-thumbnail"), doc, output}))
            state.SkipWithError("the yardstick program failed");
    }
}
BENCHMARK(BM_YardstickLeastWebEngineThumbnail)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same 1 MB Markdown file rendered 30 times in one view (an edited file
// reloading): resident memory of the whole process tree after the first
// render and after the thirtieth must stay close. `afterDiagram`: the view
// first shows a note with a Mermaid diagram, whose library and drawing stay
// in the page for the renders that follow.
static void repeatedRendersOf1MBMarkdown(benchmark::State &state, bool afterDiagram)
{
    const QString path = writeMarkdown(QStringLiteral("big.md"), 1024 * 1024);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(file.readAll());
    for (auto _ : state) {
        ViewerUnderTest viewer;
        qint64 revision = 0;
        if (afterDiagram) {
            viewer.renderAndWait(QStringLiteral("# Diagram\n\n```mermaid\ngraph LR\n  A[Start] --> B{Check}\n"
                                                "  B -->|yes| C[Done]\n  B -->|no| A\n```\n"),
                                 ++revision, workDir().filePath(QStringLiteral("diagram-note.md")));
            auto drawn = std::make_shared<bool>(false);
            auto answered = std::make_shared<bool>(false);
            viewer.surface->callScript(QStringLiteral("return !!document.querySelector('.tandro-mermaid-drawn');"),
                                       [drawn, answered](const ScriptCallResult &result) {
                                           *drawn = result.value.toBool();
                                           *answered = true;
                                       });
            waitUntil([&] { return *answered; });
            if (!*drawn) {
                state.SkipWithError("the diagram was not drawn");
                break;
            }
        }
        qint64 afterFirst = 0;
        qint64 peak = 0;
        for (int i = 0; i < 30; ++i) {
            ++revision;
            viewer.renderAndWait(text + QStringLiteral("\n\nrevision %1\n").arg(revision), revision, path);
            const qint64 now = residentTreeKB();
            peak = std::max(peak, now);
            if (i == 0) {
                // Settled: what the first render leaves behind, not its peak.
                wait(1000);
                afterFirst = residentTreeKB();
            }
        }
        wait(1000);
        state.counters["rss_after_first_MB"] = double(afterFirst) / 1024;
        state.counters["rss_after_30_MB"] = double(residentTreeKB()) / 1024;
        state.counters["rss_peak_MB"] = double(peak) / 1024;
    }
}

static void BM_RepeatedRendersOf1MBMarkdown(benchmark::State &state)
{
    repeatedRendersOf1MBMarkdown(state, false);
}
BENCHMARK(BM_RepeatedRendersOf1MBMarkdown)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

static void BM_RepeatedRendersOf1MBMarkdownAfterADiagram(benchmark::State &state)
{
    repeatedRendersOf1MBMarkdown(state, true);
}
BENCHMARK(BM_RepeatedRendersOf1MBMarkdownAfterADiagram)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

static void BM_MemoryPerAdditionalWebView(benchmark::State &state)
{
    const int views = 5;
    for (auto _ : state) {
        ViewerUnderTest first;
        wait(500);
        const qint64 base = residentTreeKB();
        std::vector<std::unique_ptr<ViewerUnderTest>> more;
        for (int i = 0; i < views; ++i)
            more.push_back(std::make_unique<ViewerUnderTest>());
        wait(1000);
        state.counters["per_view_MB"] = double(residentTreeKB() - base) / 1024 / views;
    }
}
BENCHMARK(BM_MemoryPerAdditionalWebView)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same, with each view showing a short note and idle afterwards: a
// document window's page then holds the diagram library it loads while idle.
static void BM_MemoryPerAdditionalWebViewShowingANote(benchmark::State &state)
{
    const int views = 5;
    const QString path = QDir::temp().filePath(QStringLiteral("note.md"));
    const auto showNote = [&](ViewerUnderTest &viewer) {
        viewer.renderAndWait(QStringLiteral("# Note\n\nA short note.\n"), 1, path);
        // Answers may come after the wait ends: they write into shared state.
        auto loaded = std::make_shared<bool>(false);
        waitUntil([&] {
            viewer.surface->callScript(QStringLiteral("return !!window.tandroMermaid;"),
                                       [loaded](const ScriptCallResult &result) { *loaded = result.value.toBool(); });
            wait(50);
            return *loaded;
        });
    };
    for (auto _ : state) {
        ViewerUnderTest first;
        showNote(first);
        wait(500);
        const qint64 base = residentTreeKB();
        std::vector<std::unique_ptr<ViewerUnderTest>> more;
        for (int i = 0; i < views; ++i) {
            more.push_back(std::make_unique<ViewerUnderTest>());
            showNote(*more.back());
        }
        wait(1000);
        state.counters["per_view_MB"] = double(residentTreeKB() - base) / 1024 / views;
    }
}
BENCHMARK(BM_MemoryPerAdditionalWebViewShowingANote)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The least Qt WebEngine program: one view loads the Markdown file's text as
// HTML and is grabbed once it has loaded. Drawing as the preview host draws.
static int runYardstickThumbnail(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[2]));
    file.open(QIODevice::ReadOnly);
    QTextDocument text;
    text.setMarkdown(QString::fromUtf8(file.readAll()));
    const QString output = QString::fromLocal8Bit(argv[3]);
    QWebEngineView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(800, 600);
    view.show();
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool ok) {
        QTimer::singleShot(50, &view, [&, ok] {
            const QImage image = view.grab().toImage().scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QCoreApplication::exit(ok && image.save(output, "PNG") ? 0 : 1);
        });
    });
    view.setHtml(text.toHtml());
    return QApplication::exec();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && qstrcmp(argv[1], "--yardstick-thumbnail") == 0)
        return runYardstickThumbnail(argc, argv);
    prepareWebEngineProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
