// What a viewer window's document area costs the user in time: switching
// between two visited files, switching modes on a 1 MB file, and the git diff
// of one file in a large repository, each through a tab's document area
// (store, presenter, diff presenter, page).
// TANDRO_BENCH_GIT_FILES sets the repository's size (100,000 unless set).
#include "TandroKit/Files/PathKey.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Document/DocumentArea.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/ViewerContentView.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tests/support/InMemoryServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace tandro;
using M = ViewerDisplayMode;

namespace {

bool git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start("git", QStringList{"-c", "user.name=Bench", "-c", "user.email=bench@example.invalid", "-c",
                                     "init.defaultBranch=main"} +
                             arguments);
    process.waitForFinished(-1);
    return process.exitCode() == 0;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

QByteArray markdown(int bytes, const QByteArray &title)
{
    QByteArray text = "# " + title + "\n\n";
    int section = 0;
    while (text.size() < bytes) {
        text += "## Section " + QByteArray::number(++section) + "\n\n";
        text += "Some *Markdown* text with `code`, a [link](https://example.com) and more words to read.\n\n";
        text += "- one item\n- another item\n\n";
    }
    return text;
}

// Waits for the condition without polling: QTest::qWaitFor sleeps 10 ms
// between looks, which would be most of what is measured here. Every step
// towards the condition arrives as an event, so the condition is checked
// after each one; a timer bounds the wait.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wakeUp;
    wakeUp.start(50);
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

ViewerRenderer &rendererOf(DocumentArea &window)
{
    return window.contentView().surfaceStack().webView().renderer();
}

// True once the render script for the window's current content was sent.
bool renderSent(DocumentArea &window)
{
    const ViewerContentState &content = window.store().contentState();
    const RenderedStateMirror &mirror = rendererOf(window).rendered();
    return content.filePath() && mirror.filePath &&
           pathKey(*mirror.filePath) == pathKey(window.store().pendingPath().value_or(QString())) &&
           mirror.contentRevision == content.contentRevision();
}

// Waits until the page has drawn what it was sent: two animation frames
// after the scripts queued before it ran.
bool pageDrew(DocumentArea &window)
{
    auto *page = qobject_cast<ViewerWebPage *>(window.documentCommands().surfaces().web().webView()->page());
    bool done = false;
    page->callScript("await new Promise(function (r) { requestAnimationFrame(function () { "
                     "requestAnimationFrame(r); }); }); return 1;",
                     [&](const ScriptCallResult &) { done = true; });
    return waitFor([&] { return done; }, 120000);
}

std::unique_ptr<DocumentArea> openWindow(test::InMemoryServices &s, const QString &path)
{
    auto window = std::make_unique<DocumentArea>(path, s.services);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(1100, 800);
    window->show();
    return window;
}

// From the switch between two visited Markdown files to the render script
// sent to the page.
void BM_FileSwitchRenderScript(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString a = pathKey(dir.path()) + "/a.md";
    const QString b = pathKey(dir.path()) + "/b.md";
    writeFile(a, markdown(40 * 1024, "A"));
    writeFile(b, markdown(40 * 1024, "B"));
    test::InMemoryServices s;
    auto window = openWindow(s, a);
    if (!waitFor([&] { return renderSent(*window); }, 30000) || !pageDrew(*window)) {
        state.SkipWithError("the first file never rendered");
        return;
    }
    window->switchFile(b);
    if (!waitFor([&] { return renderSent(*window); }, 30000) || !pageDrew(*window)) {
        state.SkipWithError("the second file never rendered");
        return;
    }
    bool toA = true;
    std::vector<double> times;
    std::vector<double> loaded;
    for (auto _ : state) {
        QElapsedTimer timer;
        const qint64 revisionBefore = window->store().contentState().contentRevision();
        std::optional<double> loadedAt;
        QMetaObject::Connection watch =
            QObject::connect(&window->store().contentState(), &ViewerContentState::contentRevisionChanged, [&] {
                if (!loadedAt && window->store().contentState().contentRevision() != revisionBefore)
                    loadedAt = double(timer.nsecsElapsed()) / 1e6;
            });
        timer.start();
        window->switchFile(toA ? a : b);
        const bool sent = waitFor([&] { return renderSent(*window); }, 30000);
        QObject::disconnect(watch);
        loaded.push_back(loadedAt.value_or(0));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
        if (!sent) {
            state.SkipWithError("the render script was never sent");
            break;
        }
        pageDrew(*window);
        toA = !toA;
    }
    std::sort(times.begin(), times.end());
    std::sort(loaded.begin(), loaded.end());
    if (!times.empty()) {
        state.counters["render_script_ms_median"] = times[times.size() / 2];
        state.counters["content_loaded_ms_median"] = loaded[loaded.size() / 2];
    }
}
BENCHMARK(BM_FileSwitchRenderScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Checks `condition` (a page expression) once per animation frame until it
// holds, then waits one more frame, so what it saw has been painted; `at`
// gets the time the answer arrived on `timer`.
void whenPageShows(DocumentArea &window, const QString &condition, QElapsedTimer timer,
                   std::shared_ptr<std::optional<double>> at)
{
    auto *page = qobject_cast<ViewerWebPage *>(window.documentCommands().surfaces().web().webView()->page());
    page->callScript("await new Promise(function (r) { (function look() { requestAnimationFrame(function () { "
                     "if (" +
                         condition + ") requestAnimationFrame(r); else look(); }); })(); }); return 1;",
                     [timer, at](const ScriptCallResult &) { *at = double(timer.nsecsElapsed()) / 1e6; });
}

// One step of the mode cycle: the mode, the diff layout it uses, and what the
// page shows first (its first screen) and once complete.
struct ModeStep {
    std::string name;
    M mode;
    ViewerDiffBridge::Layout layout;
    QString first;
    QString complete;
};

// The checks run every frame, so each looks in as little of the page as it
// can: a whole-page query walks a long document hidden under a diff on every
// frame and slows what is measured. The diff view sits beside the document.
const QString viewIs = "document.body.dataset.view === '%1'";
const QString documentRoot = "document.getElementById('tandro-document')";
const QString diffView = "Array.prototype.find.call(" + documentRoot +
                         ".parentNode.children, function (e) { return e.classList.contains('tdiff'); })";
const QString noDiffView = "!" + diffView;
const QString diffRows =
    "(function (v) { return !!v && v.dataset.diffLayout === '%1' && !!v.querySelector('.tdiff-row'); })(" + diffView +
    ")";
// A diff still being built is marked busy.
const QString diffDone = "!(" + diffView + " || document.body).hasAttribute('aria-busy')";
const QString renderPainted = "(window.tandroViewer.lastRenderTimings() || {}).painted != null";

std::vector<ModeStep> modeCycle()
{
    using L = ViewerDiffBridge::Layout;
    const QString sourceFirst =
        viewIs.arg("source") + " && " + noDiffView + " && " + documentRoot + ".querySelector('.tandro-line')";
    const QString renderedFirst =
        viewIs.arg("rendered") + " && " + noDiffView + " && " + documentRoot + ".querySelector('.markdown-body > *')";
    const QString inlineFirst = diffRows.arg("inline");
    const QString sideFirst = diffRows.arg("side-by-side");
    return {
        {"source", M::source, L::inlineLayout, sourceFirst, sourceFirst + " && " + renderPainted},
        {"diff", M::diff, L::inlineLayout, inlineFirst, inlineFirst + " && " + diffDone},
        {"rendered", M::rendered, L::inlineLayout, renderedFirst, renderedFirst + " && " + renderPainted},
        {"side_by_side", M::diff, L::sideBySide, sideFirst, sideFirst + " && " + diffDone},
    };
}

// From a mode switch on a 1 MB Markdown file to the page having drawn the
// new mode: its first screen, and all of it (rendered -> source -> diff ->
// rendered -> side-by-side diff). 950,000 bytes: its whole-file patch must
// stay within the diff reader's 1 MiB limit; the patch has a row per line.
void BM_ModeSwitch1MB(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = pathKey(dir.path());
    const QString path = root + "/big.md";
    writeFile(path, markdown(950 * 1000, "Big"));
    git(root, {"init", "-q"});
    git(root, {"add", "-A"});
    git(root, {"commit", "-q", "-m", "big"});
    QByteArray changed = markdown(950 * 1000, "Big");
    changed.replace("## Section 100\n", "## Section one hundred\n");
    writeFile(path, changed);
    test::InMemoryServices s;
    s.diffPreference.setLayout(ViewerDiffBridge::Layout::inlineLayout);
    auto window = openWindow(s, path);
    if (!waitFor([&] { return renderSent(*window); }, 60000) || !pageDrew(*window)) {
        state.SkipWithError("the file never rendered");
        return;
    }
    const std::vector<ModeStep> cycle = modeCycle();
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::vector<double>> sentTimes;
    std::map<std::string, std::vector<double>> firstTimes;
    std::map<std::string, std::vector<double>> completeTimes;
    size_t step = 0;
    for (auto _ : state) {
        const ModeStep &next = cycle[step++ % cycle.size()];
        const M mode = next.mode;
        // The layout preference changes nothing on the rendered page it is set over.
        s.diffPreference.setLayout(next.layout);
        QElapsedTimer timer;
        timer.start();
        window->presenter().setDisplayMode(mode);
        const bool shown = waitFor(
            [&] {
                if (!renderSent(*window))
                    return false;
                const RenderedStateMirror &mirror = rendererOf(*window).rendered();
                if (mirror.isSourceMode != isSourceMode(mode))
                    return false;
                return !showsDiff(mode) ||
                       (mirror.diffState && mirror.diffState->text && mirror.diffState->layout == next.layout);
            },
            60000);
        sentTimes[next.name].push_back(double(timer.nsecsElapsed()) / 1e6);
        const auto firstAt = std::make_shared<std::optional<double>>();
        const auto completeAt = std::make_shared<std::optional<double>>();
        if (shown) {
            whenPageShows(*window, next.first, timer, firstAt);
            whenPageShows(*window, next.complete, timer, completeAt);
        }
        const bool drew = shown && pageDrew(*window);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const bool complete = drew && waitFor([&] { return *firstAt && *completeAt; }, 60000);
        state.SetIterationTime(ms / 1000);
        times[next.name].push_back(ms);
        if (!complete) {
            const RenderedStateMirror &mirror = rendererOf(*window).rendered();
            const std::string why = "the mode never showed: " + next.name +
                                    " sent=" + std::to_string(renderSent(*window)) + " drew=" + std::to_string(drew) +
                                    " source=" + std::to_string(mirror.isSourceMode.value_or(false)) +
                                    " diff=" + std::to_string(mirror.diffState && mirror.diffState->text) +
                                    " store diff=" + std::to_string(window->store().diffContent().isDiff()) +
                                    " pending=" + std::to_string(window->store().diffContent().isPending());
            state.SkipWithError(why.c_str());
            break;
        }
        firstTimes[next.name].push_back(**firstAt);
        completeTimes[next.name].push_back(**completeAt);
    }
    const auto report = [&](std::map<std::string, std::vector<double>> &lists, const std::string &prefix,
                            const std::string &suffix) {
        for (auto &[name, list] : lists) {
            std::sort(list.begin(), list.end());
            state.counters[prefix + name + suffix] = list[list.size() / 2];
        }
    };
    report(times, "to_", "_drawn_ms_median");
    // The window's share: until the page has been sent what to draw.
    report(sentTimes, "to_", "_sent_ms_median");
    // The page's first screen of the new mode, and the whole of it.
    report(firstTimes, "switch_to_", "_first_ms");
    report(completeTimes, "switch_to_", "_complete_ms");
}
BENCHMARK(BM_ModeSwitch1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

// From switching to the diff mode of one changed file in a large repository
// to the diff sent to the page (the file itself already shown).
void BM_DiffInLargeRepository(benchmark::State &state)
{
    int count = qEnvironmentVariableIntValue("TANDRO_BENCH_GIT_FILES");
    if (count <= 0)
        count = 100000;
    QTemporaryDir dir;
    const QString root = pathKey(dir.path());
    const QByteArray body = QByteArray("some line of text in a generated file\n").repeated(3);
    for (int i = 0; i < count; ++i) {
        const QString relative = QString("d%1/file%2.md").arg(i / 1000, 3, 10, QChar('0')).arg(i);
        if (i % 1000 == 0)
            QDir().mkpath(root + "/" + relative.section('/', 0, 0));
        QFile file(root + "/" + relative);
        file.open(QIODevice::WriteOnly);
        file.write(body + QByteArray::number(i) + "\n");
    }
    git(root, {"init", "-q"});
    git(root, {"add", "-A"});
    git(root, {"commit", "-q", "-m", "files"});
    const QString path = root + QString("/d%1/file%2.md").arg(count / 2000, 3, 10, QChar('0')).arg(count / 2);
    {
        QFile file(path);
        file.open(QIODevice::Append);
        file.write("one more line\n");
    }
    test::InMemoryServices s;
    auto window = openWindow(s, path);
    if (!waitFor([&] { return renderSent(*window); }, 60000) || !pageDrew(*window)) {
        state.SkipWithError("the file never rendered");
        return;
    }
    std::vector<double> times;
    std::vector<double> loaded;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window->presenter().setDisplayMode(M::diff);
        std::optional<double> loadedAt;
        const bool shown = waitFor(
            [&] {
                if (!loadedAt && window->store().diffContent().isDiff())
                    loadedAt = double(timer.nsecsElapsed()) / 1e6;
                const RenderedStateMirror &mirror = rendererOf(*window).rendered();
                return mirror.diffState && mirror.diffState->text;
            },
            60000);
        loaded.push_back(loadedAt.value_or(0));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
        if (!shown) {
            state.SkipWithError("the diff never showed");
            break;
        }
        pageDrew(*window);
        window->presenter().setDisplayMode(M::rendered);
        [[maybe_unused]] const bool left =
            waitFor([&] { return !rendererOf(*window).rendered().diffState->text; }, 60000);
        pageDrew(*window);
    }
    std::sort(times.begin(), times.end());
    std::sort(loaded.begin(), loaded.end());
    if (!times.empty()) {
        state.counters["diff_shown_ms_median"] = times[times.size() / 2];
        state.counters["diff_in_store_ms_median"] = loaded[loaded.size() / 2];
    }
    state.counters["repository_files"] = count;
}
BENCHMARK(BM_DiffInLargeRepository)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    prepareWebEngineProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
