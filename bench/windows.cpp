// What viewer windows cost: a new tab of a running window until its page
// drew, and the memory of the whole process tree (the page processes too)
// with one tab and with twenty tabs of different Markdown files.
// The figures of a start from nothing (`start_to_window_ms`, `bare_ms`) need
// the application's first-paint report and are not measured here yet.
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroRenderKit/ViewerWebPage.h"
#include "TandroRenderKit/WebEngineProcess.h"
#include "TandroRenderKit/WebViewProxy.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/ZoomStore.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/ViewerWindowManagerFactory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

using namespace tandro;

namespace {

QByteArray markdown(int index)
{
    QByteArray text = "# Document " + QByteArray::number(index) + "\n\n";
    for (int section = 1; section <= 40; ++section) {
        text += "## Section " + QByteArray::number(section) + "\n\n";
        text += "Some *Markdown* text with `code`, a [link](https://example.com) and more words to read.\n\n";
    }
    return text;
}

// Resident memory of this process and all its descendants, in MB.
double processTreeMB()
{
    std::map<long, long> parentOf;
    std::map<long, long> rssKiB;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const long pid = entry.toLong(&ok);
        if (!ok)
            continue;
        std::ifstream status("/proc/" + entry.toStdString() + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0)
                parentOf[pid] = std::stol(line.substr(5));
            else if (line.rfind("VmRSS:", 0) == 0)
                rssKiB[pid] = std::stol(line.substr(6));
        }
    }
    const long self = QCoreApplication::applicationPid();
    long total = 0;
    for (const auto &[pid, rss] : rssKiB) {
        for (long p = pid; p > 1; p = parentOf.count(p) ? parentOf[p] : 0) {
            if (p == self) {
                total += rss;
                break;
            }
        }
    }
    return double(total) / 1024.0;
}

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
    PlainViewerWindow &area = controller.documentArea();
    if (!waitFor([&] { return area.store().contentState().contentRevision() > 0; }, 30000))
        return false;
    auto *page = qobject_cast<ViewerWebPage *>(area.documentCommands().surfaces().web()->webView->page());
    if (!page)
        return false;
    bool done = false;
    page->callScript("await new Promise(function (r) { requestAnimationFrame(function () { "
                     "requestAnimationFrame(r); }); }); return 1;",
                     [&](const ScriptCallResult &) { done = true; });
    return waitFor([&] { return done; }, 30000);
}

struct Services {
    Services()
    {
        services.defaults = defaults.get();
        services.zoomStore = &zoomStore;
        services.diffDisplayPreference = &diffPreference;
        services.headingJumpLevels = &headingJumps;
        services.findOptions = &findOptions;
        services.diffLoader = &diffLoader;
        services.gitFileIndex = fileIndex;
    }
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    ZoomStore zoomStore{*defaults};
    DiffDisplayPreference diffPreference{*defaults};
    HeadingJumpLevelDefaults headingJumps{*defaults};
    FindOptionsPreference findOptions;
    BookmarkStore bookmarks{*defaults};
    GitDiffLoader diffLoader{
        std::make_shared<const GitDiffReader>(std::make_shared<const GitComparisonBaseResolver>(), 0x100000)};
    std::shared_ptr<GitCommandFileIndex> fileIndex = std::make_shared<GitCommandFileIndex>(
        std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
    PlainViewerWindow::Services services;
};

void BM_Windows(benchmark::State &state)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 21; ++i) {
        const QString path = dir.filePath(QStringLiteral("doc%1.md").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(markdown(i));
        files.append(path);
    }
    Services s;
    std::unique_ptr<ViewerWindowManager> manager = makeViewerWindowManager(s.services, &s.bookmarks);
    auto *first = static_cast<ViewerWindowController *>(manager->openViewer(files[0], {}, OpenDisposition::currentTab));
    TabGroupWindow::groupOf(first->documentWindow())->resize(1100, 760);
    if (!pageDrew(*first)) {
        state.SkipWithError("the first tab never drew");
        return;
    }
    const double firstTabMB = processTreeMB();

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
    std::sort(times.begin(), times.end());
    state.counters["new_tab_ms"] = times[times.size() / 2];
    state.counters["first_tab_MB"] = firstTabMB;
    state.counters["twenty_tabs_MB"] = processTreeMB();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<TabGroupWindow *>(top))
            delete top;
    }
}
BENCHMARK(BM_Windows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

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
