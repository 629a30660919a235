// How long a page waits for a file from our URL scheme: a small file, a
// middle-sized one and a large one (all script comments, so the figure is the
// request and a trivial parse), then the page's largest script (adding its
// compile and run). The scheme answers on the main thread, so the same small
// file is timed again while that thread naps in 10 ms steps between polls, as
// QTest's waits do. Run offscreen.
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "TandroRenderKit/Safety/RenderScheme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

using namespace tandro;

namespace {

const char *probePage = R"(<!doctype html><meta charset="utf-8"><title>probe</title>
<script>
// Each file as a <script> element: fetch works on a few schemes only here.
function load(url) {
  return new Promise(resolve => {
    const start = performance.now();
    const script = document.createElement('script');
    script.src = url;
    script.onload = script.onerror = () => resolve(performance.now() - start);
    document.head.appendChild(script);
  });
}
async function timeLoads(url, count) {
  const times = [];
  for (let i = 0; i < count; ++i)
    times.push(await load(url + '?' + i + '-' + Math.random()));
  return times;
}
function run(url, count) {
  window.probeResult = null;
  timeLoads(url, count).then(times => { window.probeResult = JSON.stringify(times); },
                             () => { window.probeResult = '[]'; });
}
</script>)";

struct Probe {
    QTemporaryDir dir;
    QWebEngineProfile profile;
    RenderSchemeHandler handler;
    QWebEnginePage *page = nullptr;
    QString host;

    Probe()
    {
        writeFile(QStringLiteral("index.html"), probePage);
        writeFile(QStringLiteral("small.js"), "/*" + QByteArray(2 * 1024, 'a') + "*/");
        writeFile(QStringLiteral("medium.js"), "/*" + QByteArray(375 * 1024, 'a') + "*/");
        // The page's largest script when the bundle is built; a file of its size otherwise.
        QFile largest(QStringLiteral(TANDRO_BUNDLE_DIR "/resources/viewer/viewer.js"));
        writeFile(QStringLiteral("large.js"), largest.open(QIODevice::ReadOnly)
                                                  ? largest.readAll()
                                                  : QByteArray("var x = 1;\n").repeated(260 * 1024));
        writeFile(QStringLiteral("large-comment.js"), "/*" + QByteArray(2700 * 1024, 'a') + "*/");
        profile.installUrlSchemeHandler(renderSchemeName, &handler);
        page = new QWebEnginePage(&profile, &profile);
        host = handler.grant(dir.path());
        QElapsedTimer timer;
        timer.start();
        bool loaded = false;
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [&](bool) { loaded = true; });
        page->load(RenderSchemeHandler::urlFor(host, dir.filePath(QStringLiteral("index.html"))));
        while (!loaded && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    ~Probe() { delete page; }

    void writeFile(const QString &name, const QByteArray &data)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }

    // Milliseconds of each load, as the page measured them. `napping`: the
    // main thread sleeps 10 ms between polls instead of running its loop.
    std::vector<double> run(const QString &name, int count, bool napping)
    {
        const QString url = RenderSchemeHandler::urlFor(host, dir.filePath(name)).toString();
        page->runJavaScript(QStringLiteral("run('%1', %2)").arg(url).arg(count));
        QString result;
        QElapsedTimer timer;
        timer.start();
        while (result.isEmpty() && timer.elapsed() < 60000) {
            bool answered = false;
            page->runJavaScript(QStringLiteral("window.probeResult"), [&](const QVariant &value) {
                result = value.toString();
                answered = true;
            });
            while (!answered && timer.elapsed() < 60000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (napping)
                    QThread::msleep(10);
            }
        }
        std::vector<double> times;
        for (const QJsonValue &value : QJsonDocument::fromJson(result.toUtf8()).array())
            times.push_back(value.toDouble());
        return times;
    }
};

std::unique_ptr<Probe> &probeInstance()
{
    static std::unique_ptr<Probe> instance;
    return instance;
}

Probe &probe()
{
    if (!probeInstance())
        probeInstance() = std::make_unique<Probe>();
    return *probeInstance();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(benchmark::State &state, const QString &name, int count, bool napping = false)
{
    std::vector<double> all;
    for (auto _ : state) {
        const std::vector<double> times = probe().run(name, count, napping);
        if (times.empty()) {
            state.SkipWithError("the page did not load the file");
            break;
        }
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    state.counters["load_ms"] = median(all);
    state.counters["load_max_ms"] = all.empty() ? -1 : *std::max_element(all.begin(), all.end());
}

void BM_SmallFile(benchmark::State &state)
{
    report(state, QStringLiteral("small.js"), 10);
}
void BM_MediumFile(benchmark::State &state)
{
    report(state, QStringLiteral("medium.js"), 10);
}
void BM_LargeFile(benchmark::State &state)
{
    report(state, QStringLiteral("large-comment.js"), 5);
}
void BM_SmallFileWhileMainThreadNaps(benchmark::State &state)
{
    report(state, QStringLiteral("small.js"), 10, true);
}
// Fetch plus compile and run, as the page loads its diagram library.
void BM_LargeScript(benchmark::State &state)
{
    report(state, QStringLiteral("large.js"), 2);
}

} // namespace

BENCHMARK(BM_SmallFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MediumFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmallFileWhileMainThreadNaps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWebEngineProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    probeInstance().reset(); // the page before its profile, while the application lives
    return 0;
}
