// What viewer windows cost: a new tab of a running window until its page
// drew, and the memory of the whole process tree (the page processes too)
// with one tab and with twenty tabs of different Markdown files.
// And a start from nothing: `tandro FILE` until its first window is drawn
// with the sidebar listed (the application says so on standard error when
// TANDRO_REPORT_FIRST_WINDOW is set), beside the least Qt WebEngine program
// that shows the same text as HTML (this program run with
// --yardstick-window), in the same run. And a second window on another file
// of a 100,000-file repository beside that repository's first window.
#include "bench/BenchSupport.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/App/FirstWindowReport.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tests/support/InMemoryServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

using namespace tandro;

namespace {

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wakeUp;
    wakeUp.start(20);
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Waits until the tab's page drew: two animation frames after its content
// arrived.
bool pageDrew(ViewerWindowController &controller)
{
    DocumentArea &area = controller.documentArea();
    if (!waitFor([&] { return area.store().contentState().contentRevision() > 0; }, 30000))
        return false;
    auto *page = qobject_cast<ViewerWebPage *>(area.documentCommands().surfaces().web().webView()->page());
    if (!page)
        return false;
    bool done = false;
    page->callScript("await new Promise(function (r) { requestAnimationFrame(function () { "
                     "requestAnimationFrame(r); }); }); return 1;",
                     [&](const ScriptCallResult &) { done = true; });
    return waitFor([&] { return done; }, 30000);
}

void BM_Windows(benchmark::State &state)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 21; ++i) {
        const QString path = dir.filePath(QStringLiteral("doc%1.md").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bench::markdown(i));
        files.append(path);
    }
    test::InMemoryServices s;
    std::unique_ptr<ViewerWindowManager> manager = makeViewerWindowManager(s.stores, s.git);
    auto *first = static_cast<ViewerWindowController *>(manager->openViewer(files[0], {}, OpenDisposition::currentTab));
    TabGroupWindow::groupOf(first->documentWindow())->resize(1100, 760);
    if (!pageDrew(*first)) {
        state.SkipWithError("the first tab never drew");
        return;
    }
    const double firstTabMB = bench::processTreeMB(QCoreApplication::applicationPid());

    std::vector<double> times;
    int next = 1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto *tab = static_cast<ViewerWindowController *>(manager->openViewer(
            files[next], {}, OpenDisposition::newTab, first->documentWindow(), NewTabPlacement::end, false));
        TabGroupWindow::groupOf(first->documentWindow())->selectWindow(tab->documentWindow());
        if (!pageDrew(*tab)) {
            state.SkipWithError("a new tab never drew");
            return;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
        ++next;
    }
    // Up to twenty tabs in all.
    for (; next < 20; ++next) {
        auto *tab = static_cast<ViewerWindowController *>(manager->openViewer(
            files[next], {}, OpenDisposition::newTab, first->documentWindow(), NewTabPlacement::end, false));
        TabGroupWindow::groupOf(first->documentWindow())->selectWindow(tab->documentWindow());
        pageDrew(*tab);
    }
    waitFor([] { return false; }, 1000);
    state.counters["new_tab_ms"] = bench::median(times);
    state.counters["first_tab_MB"] = firstTabMB;
    state.counters["twenty_tabs_MB"] = bench::processTreeMB(QCoreApplication::applicationPid());
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<TabGroupWindow *>(top))
            delete top;
    }
}
BENCHMARK(BM_Windows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_StartToWindow(benchmark::State &state)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/tandro");
    if (!QFileInfo::exists(program)) {
        state.SkipWithError("the application is not built");
        return;
    }
    bench::PrivateBus bus;
    if (bus.address.isEmpty()) {
        state.SkipWithError("no dbus-daemon for a session bus of our own");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("start.md"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bench::markdown(1));
    }
    for (int i = 0; i < 12; ++i)
        QFile(dir.filePath(QStringLiteral("neighbour%1.md").arg(i))).open(QIODevice::WriteOnly);
    // Settings of the run's own, with the sidebar shown.
    const QString config = dir.filePath(QStringLiteral("config"));
    {
        auto defaults = UserDefaults::makeWithFile(
            config + QStringLiteral("/tandro/") + QString::fromLatin1(AppBundle::identifier) + QStringLiteral(".json"));
        defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    QProcessEnvironment ours = environment;
    ours.insert(QStringLiteral("TANDRO_REPORT_FIRST_WINDOW"), QStringLiteral("1"));

    std::vector<double> tandro;
    std::vector<double> bare;
    for (auto _ : state) {
        const auto app = bench::runUntilLine(program, {file}, ours, FirstWindowReport::line);
        const auto yardstick =
            bench::runUntilLine(QCoreApplication::applicationFilePath(), {QStringLiteral("--yardstick-window"), file},
                                environment, "yardstick: window shown");
        if (!app || !yardstick) {
            state.SkipWithError(app ? "the yardstick program never showed its page"
                                    : "tandro never reported its first window");
            return;
        }
        state.SetIterationTime(app->ms / 1000);
        tandro.push_back(app->ms);
        bare.push_back(yardstick->ms);
    }
    state.counters["start_to_window_ms"] = bench::median(tandro);
    state.counters["bare_ms"] = bench::median(bare);
    state.counters["ratio"] = bench::median(tandro) / bench::median(bare);
}
BENCHMARK(BM_StartToWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// A git repository of `count` Markdown files, a hundred to a folder, all
// committed.
struct BigRepository {
    explicit BigRepository(int count)
    {
        root = QDir(dir.path()).canonicalPath() + QStringLiteral("/repo");
        const QByteArray body = bench::markdown(0);
        for (int i = 0; i < count; ++i) {
            if (i % 100 == 0)
                QDir().mkpath(QFileInfo(file(i)).path());
            QFile out(file(i));
            if (out.open(QIODevice::WriteOnly))
                out.write(body);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        environment.insert(QStringLiteral("HOME"), dir.path());
        const auto git = [&](const QStringList &arguments) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(root);
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(QStringLiteral("git"), arguments);
            return process.waitForFinished(600000) && process.exitCode() == 0;
        };
        ready = git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}) &&
                git({QStringLiteral("add"), QStringLiteral("-A")}) &&
                git({QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
                     QStringLiteral("user.email=bench@example.invalid"), QStringLiteral("commit"), QStringLiteral("-q"),
                     QStringLiteral("-m"), QStringLiteral("files")});
    }
    QString file(int i) const
    {
        return root + QStringLiteral("/d%1/file%2.md").arg(i / 100, 4, 10, QLatin1Char('0')).arg(i);
    }
    QTemporaryDir dir;
    QString root;
    bool ready = false;
};

// Reads the process's standard error until `line` came; false when it did not
// within the time or the process ended.
bool waitForLine(QProcess &process, QByteArray &seen, const QByteArray &line, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(line)) {
        if (clock.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(20);
        seen += process.readAllStandardError();
    }
    return true;
}

// A second window of a large repository: the application started on one file
// of a 100,000-file git repository until that window is drawn with its
// sidebar listed (the first window), then, once it settled, `tandro` on
// another file of the same repository until the new window is drawn with its
// sidebar listed (the second). TANDRO_BENCH_WINDOW_FILES sets the size; the
// repository is written under TMPDIR.
void BM_SecondWindow(benchmark::State &state)
{
    const QString bundle = QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle");
    if (!QFileInfo::exists(bundle + QStringLiteral("/tandro")) ||
        !QFileInfo::exists(bundle + QStringLiteral("/tandro-cli"))) {
        state.SkipWithError("the application is not built");
        return;
    }
    bench::PrivateBus bus;
    if (bus.address.isEmpty()) {
        state.SkipWithError("no dbus-daemon for a session bus of our own");
        return;
    }
    int count = qEnvironmentVariableIntValue("TANDRO_BENCH_WINDOW_FILES");
    if (count <= 0)
        count = 100000;
    const BigRepository repo(count);
    if (!repo.ready) {
        state.SkipWithError("the repository could not be made");
        return;
    }
    std::vector<double> firsts;
    std::vector<double> seconds;
    for (auto _ : state) {
        // Settings of the round's own, with the sidebar shown: nothing comes
        // back from the round before.
        QTemporaryDir home;
        {
            auto defaults =
                UserDefaults::makeWithFile(home.path() + QStringLiteral("/config/tandro/") +
                                           QString::fromLatin1(AppBundle::identifier) + QStringLiteral(".json"));
            defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!environment.contains(QStringLiteral("DISPLAY")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        QProcessEnvironment ours = environment;
        ours.insert(QStringLiteral("TANDRO_REPORT_FIRST_WINDOW"), QStringLiteral("1"));

        QProcess app;
        app.setProcessEnvironment(ours);
        app.setReadChannel(QProcess::StandardError);
        app.setStandardOutputFile(QProcess::nullDevice());
        QByteArray seen;
        QElapsedTimer clock;
        clock.start();
        app.start(bundle + QStringLiteral("/tandro"), {repo.file(0)});
        const bool firstShown = waitForLine(app, seen, FirstWindowReport::line, 120000);
        const double first = double(clock.nsecsElapsed()) / 1e6;
        bool secondShown = false;
        double second = 0;
        if (firstShown) {
            // The first window has been open a while: what it started in the
            // background (the repository's status, its tracked files) is done.
            waitForLine(app, seen, "never written", 3000);
            QProcess tool;
            tool.setProcessEnvironment(environment);
            tool.setStandardOutputFile(QProcess::nullDevice());
            tool.setStandardErrorFile(QProcess::nullDevice());
            clock.restart();
            tool.start(bundle + QStringLiteral("/tandro-cli"), {repo.file(count / 2)});
            secondShown = waitForLine(app, seen, FirstWindowReport::laterLine, 120000);
            second = double(clock.nsecsElapsed()) / 1e6;
            tool.waitForFinished(10000);
        }
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished(5000);
        }
        if (!firstShown || !secondShown) {
            state.SkipWithError(firstShown ? "the second window never reported" : "the first window never reported");
            return;
        }
        state.SetIterationTime(second / 1000);
        firsts.push_back(first);
        seconds.push_back(second);
    }
    const double first = bench::median(firsts);
    const double second = bench::median(seconds);
    state.counters["repo_first_window_ms"] = first;
    state.counters["second_window_ms"] = second;
    state.counters["second_window_ratio"] = second / first;
}
BENCHMARK(BM_SecondWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The least Qt WebEngine program: one window with one view showing the
// Markdown file's text as HTML, as the thumbnail yardstick makes it; it says
// so once the page drew (two animation frames after loading).
int runYardstickWindow(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[2]));
    file.open(QIODevice::ReadOnly);
    QTextDocument text;
    text.setMarkdown(QString::fromUtf8(file.readAll()));
    QWebEngineView view;
    view.resize(1100, 760);
    view.show();
    QObject::connect(&view, &QWebEngineView::titleChanged, &view, [](const QString &title) {
        if (title == QLatin1String("drawn")) {
            std::fprintf(stderr, "yardstick: window shown\n");
            std::fflush(stderr);
        }
    });
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view](bool) {
        view.page()->runJavaScript(QStringLiteral("requestAnimationFrame(function () { requestAnimationFrame("
                                                  "function () { document.title = 'drawn'; }); });"));
    });
    view.setHtml(text.toHtml());
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--yardstick-window") == 0)
        return runYardstickWindow(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWebEngineProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
