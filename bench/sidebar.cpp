// The sidebar's listing, tree and filters at the sizes users meet:
// - a folder of 10,000 files listed and its rows built, beside `ls -1U` of
//   the same folder (whole process), in one run;
// - the tree of a 100,000-file repository with 1,000 folders expanded: rows
//   rebuilt after a change, and one keystroke of the name filter;
// - the list on screen: a frame of scrolling, a filter keystroke painted;
// - "changed files only" on that repository with 100 changed files, from the
//   start of the listing to the changes shown, beside the git status read.
// TANDRO_BENCH_SIDEBAR_FILES sets the repository's size (100,000).
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatusReader.h"
#include "tandro/Git/GitStatusStore.h"
#include "tandro/Sidebar/SidebarNavigator.h"
#include "tandro/SidebarViews/FileListView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// The environment handed to every program started below, so what Repository sets with qputenv also
// reaches its git commands.
extern char **environ;

using namespace tandro;

namespace {

// Runs a program without a shell, its output discarded; false when it fails.
bool run(std::vector<std::string> argv, const QString &directory = {})
{
    // The pointers lead into the strings of `argv`, which is taken by value so that data() is
    // writable; the vector must not change until the spawn has returned.
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(a.data());
    // The spawn finds the end of the arguments by this null pointer, as no count is passed.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes to /dev/null; standard error stays the bench's own, so complaints
    // from git or ls still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(directory).constData());
    pid_t pid = 0;
    // Looks the program up in PATH and returns an error number instead of setting errno; zero
    // means there is a child to wait for.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    // Blocks until the child ends. That makes the ls figure cover the whole process and lets each
    // git command build on the finished one before it.
    waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so a child ended by a signal counts
    // as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Creates or truncates one file. The folder must exist already, and the data is flushed when
// `file` closes on return.
void touch(const QString &path, const QByteArray &content = {})
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

// Runs the main loop until `done`, waking as soon as work is posted to it.
bool waitUntil(const std::function<bool()> &done)
{
    // `done` is asked before the loop turns, so a condition that already holds costs no event
    // processing. The limit of 600000 ms, ten minutes, is looked at between turns.
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // never sleeps longer than this without looking again
    wake.start(20);
    while (!done()) {
        if (timer.elapsed() > 600000)
            return false;
        // Sleeps until an event arrives instead of spinning. Work finished on another thread may
        // post nothing here, and then the 20 ms timer ends the sleep so that `done` is asked
        // again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

// A host with no file open. It gives fixed answers and ignores notices, so the navigator runs
// without a window and the host adds next to nothing to the timings.
class NoHost final : public QObject, public SidebarNavigatorHost {
public:
    std::optional<QString> currentFileURL() const override { return std::nullopt; }
    std::optional<PreviewTarget> presentedTarget() const override { return PreviewTarget::file(); }
    void performFileSwitch(const QString &, std::function<void(FileSwitchOutcome)> done) override
    {
        // Answers before returning: a switch succeeds at once and loads nothing.
        done(FileSwitchOutcome::switched);
    }
    void historyStateDidChange() override {}
    void gitContextDidChange() override {}
    // The same target that BM_ChangedFilesFilter reads the status for.
    GitComparisonTarget comparisonTarget() const override { return GitComparisonTarget::head; }
};

// Gives the root it was built with for whatever path is asked, so finding the repository takes no
// disk access or git process during the timing.
class RootIndex final : public GitFileIndexing {
public:
    explicit RootIndex(QString root) : m_root(std::move(root)) {}
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override { return nullptr; }
    std::optional<QString> repositoryRoot(const QString &) override { return m_root; }
    GitRootLookup repositoryRootLookup(const QString &) override { return GitRootLookup::found(m_root); }
    void warm(const QString &) override {}

private:
    QString m_root;
};

// Git answers that are ready at once: a default root lookup and an empty status. The 10,000-file
// listing is thus timed without any git work.
class NoGit final : public SidebarGitReading {
public:
    QFuture<SidebarRootLookup> repositoryRootLookup(const QString &) override
    {
        return QtFuture::makeReadyFuture(SidebarRootLookup());
    }
    QFuture<GitStatusResult> statuses(const QString &, GitComparisonTarget, GitStatusRefreshPolicy) override
    {
        return QtFuture::makeReadyFuture(GitStatusResult::empty());
    }
};

// A navigator with all it leans on. Member order matters: `display` is built from `*defaults`, and
// destruction runs backwards, so the navigator goes first, while its host and settings still live.
struct Sidebar {
    Sidebar(const QString &folder, SidebarDisplaySettings settings, std::shared_ptr<SidebarGitReading> git)
        : defaults(UserDefaults::makeInMemory()), display(*defaults)
    {
        // Recorded before the navigator is made, so the layout and filter asked for are in place
        // from its start.
        display.record(settings);
        navigator = std::make_unique<SidebarNavigator>(
            folder, std::vector<FileListEntry>{}, std::nullopt, "/", display, SidebarDisplayOverrides{},
            SidebarNavigator::Dependencies{{}, {}, std::move(git), [](const QString &, std::function<void()>) {
                                               // A null watcher, with the callback dropped: no
                                               // change on disk can start another listing in the
                                               // middle of a timing.
                                               return std::unique_ptr<FileWatching>();
                                           }});
        navigator->attach(WeakInterface<SidebarNavigatorHost>(&host), std::nullopt, {});
    }
    std::unique_ptr<UserDefaults> defaults;
    SidebarDisplayDefaults display;
    NoHost host;
    std::unique_ptr<SidebarNavigator> navigator;
};

// Fractional milliseconds; QElapsedTimer's own elapsed() gives whole ones, too coarse for a single
// keystroke or frame.
double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_List10k(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/big";
    QDir().mkpath(folder);
    // Nothing else is put in this folder, so the wait below can look for exactly 10000 entries.
    for (int i = 0; i < 10000; ++i)
        touch(folder + QString("/entry%1.md").arg(i));
    double listTotal = 0;
    double lsTotal = 0;
    for (auto _ : state) {
        // A fresh sidebar each time: listed on the pool, rows built and
        // applied on the main thread.
        Sidebar sidebar(folder, SidebarDisplaySettings{}, std::make_shared<NoGit>());
        // Started after the sidebar is built, so only the listing and its rows count, not the
        // set-up.
        QElapsedTimer timer;
        timer.start();
        sidebar.navigator->listing().refreshFileList();
        waitUntil([&] { return sidebar.navigator->fileListModel().entries().size() == 10000; });
        // Taking the snapshot belongs to the measured work; DoNotOptimize keeps the compiler from
        // dropping the unused result.
        benchmark::DoNotOptimize(sidebar.navigator->fileListModel().listSnapshot());
        listTotal += ms(timer);
        timer.restart();
        // One name a line, unsorted. The time includes starting the process and waiting for its
        // end.
        run({"ls", "-1U", folder.toStdString()});
        lsTotal += ms(timer);
    }
    // Means over the iterations. Read these counters rather than the library's own time, which
    // also covers building the sidebar and both measurements together.
    state.counters["list_10k_ms"] = listTotal / double(state.iterations());
    state.counters["ls_ms"] = lsTotal / double(state.iterations());
}

// A tree of 1,000 expanded folders of 100 files each, built in memory.
struct BigTree {
    DirectoryListing root;
    SidebarExpansion expansion;
    BigTree()
    {
        const auto row = [](const QString &path, FileListEntry::Kind kind) {
            return FileListEntry{path, kind, path, 0, std::nullopt};
        };
        for (int f = 0; f < 1000; ++f) {
            const QString folder = QString("/repo/d%1").arg(f, 3, 10, QChar('0'));
            root.rootChildren.push_back(row(folder, FileListEntry::Kind::folder));
            std::vector<FileListEntry> children;
            // Numbers run on across folders, so names are unique in the whole tree: folder d012
            // holds file1200.md to file1299.md.
            for (int i = 0; i < 100; ++i)
                children.push_back(row(folder + QString("/file%1.md").arg(f * 100 + i), FileListEntry::Kind::file));
            // Expanding takes two steps: beginExpanding hands out a token, and apply needs that
            // token to file the children under the folder.
            const auto token = expansion.beginExpanding(folder, folder);
            expansion.apply(children, *token);
        }
    }
};

void BM_TreeRebuild(benchmark::State &state)
{
    SidebarDisplaySettings settings;
    settings.layoutMode = SidebarLayoutMode::tree;
    FileListModel model("/repo", {}, std::nullopt, settings);
    SidebarTreePresenter presenter(&model, {});
    BigTree tree;
    presenter.expansion() = tree.expansion;
    // The first build, untimed. It must come before the loop, which applies lastListing() again.
    presenter.applyRows(tree.root, "/repo");
    int round = 0;
    double total = 0;
    for (auto _ : state) {
        // The change: one folder's children are listed again with one file more.
        const QString folder = QString("/repo/d%1").arg(round % 1000, 3, 10, QChar('0'));
        // A copy, since the folder is collapsed below before the longer list is applied. Round 0
        // adds new0.md to d000, round 1 adds new1.md to d001; additions stay, so twenty rounds
        // leave 100,020 files.
        auto children = *presenter.expansion().children().value(folder).entries;
        const QString added = folder + QString("/new%1.md").arg(round++);
        children.push_back(FileListEntry{added, FileListEntry::Kind::file, added, 0, std::nullopt});
        presenter.expansion().collapse(folder);
        presenter.expansion().apply(children, *presenter.expansion().beginExpanding(folder, folder));
        // The change itself is already made; only turning it into rows and a snapshot is timed.
        QElapsedTimer timer;
        timer.start();
        presenter.applyRows(presenter.lastListing(), "/repo");
        benchmark::DoNotOptimize(model.listSnapshot());
        total += ms(timer);
    }
    state.counters["rebuild_ms"] = total / double(state.iterations());
    state.counters["rows"] = double(model.entries().size());
}

void BM_FilterKeystroke(benchmark::State &state)
{
    SidebarDisplaySettings settings;
    settings.layoutMode = SidebarLayoutMode::tree;
    FileListModel model("/repo", {}, std::nullopt, settings);
    BigTree tree;
    model.setEntries(SidebarRowBuilder::rows(tree.root.rootChildren, tree.expansion.material(), true), "/repo", false);
    // Each text narrows the one before, down to file1234, with which only 11 names begin
    // (file1234.md and file12340.md to file12349.md). The next key wraps to "f" and widens the
    // list again, so the mean mixes both directions.
    const QStringList typed{"f", "fi", "fil", "file", "file1", "file12", "file123", "file1234"};
    int key = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model.transient().setFilterText(typed[key++ % typed.size()]);
        benchmark::DoNotOptimize(model.listSnapshot());
        total += ms(timer);
    }
    state.counters["filter_key_ms"] = total / double(state.iterations());
}

struct Repository {
    QTemporaryDir dir;
    QString root;
    int count = 0;
    Repository()
    {
        // Zero when the variable is unset or not a number, which then falls back to the default,
        // as a negative value does.
        count = qEnvironmentVariableIntValue("TANDRO_BENCH_SIDEBAR_FILES");
        if (count <= 0)
            count = 100000;
        // With the system settings off and HOME in the temporary folder, the user's own git
        // settings there do not shape the result. Both variables stay set for the rest of the
        // process.
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("HOME", QFile::encodeName(dir.path()));
        root = pathKey(dir.path()) + "/repo";
        const QByteArray body("a line of a generated file\n");
        for (int i = 0; i < count; ++i) {
            // A hundred files to a folder: file12345.md lies in d0123. The folder is made at its
            // first file, and the other 99 rely on it.
            const QString folder = root + QString("/d%1").arg(i / 100, 4, 10, QChar('0'));
            if (i % 100 == 0)
                QDir().mkpath(folder);
            touch(folder + QString("/file%1.md").arg(i), body);
        }
        const std::string r = root.toStdString();
        run({"git", "-C", r, "init", "-q", "-b", "main"});
        run({"git", "-C", r, "add", "-A"});
        // The identity is given on the command line because the fresh HOME holds none, and git
        // refuses to commit without one.
        run({"git", "-C", r, "-c", "user.name=Bench", "-c", "user.email=bench@example.invalid", "commit", "-q", "-m",
             "files"});
        // 100 changed files, spread over 100 folders.
        for (int c = 0; c < 100; ++c) {
            // With 100,000 files the step is 1000: file0.md in d0000, file1000.md in d0010, up to
            // file99000.md in d0990. One change to a folder needs a count of at least 10,000, and
            // 100 different files need at least 100.
            const int i = c * (count / 100);
            QFile file(root + QString("/d%1/file%2.md").arg(i / 100, 4, 10, QChar('0')).arg(i));
            // Appended after the commit and never staged, so these files differ from both the
            // index and HEAD.
            file.open(QIODevice::Append);
            file.write("changed\n");
        }
        // Brings the file times and sizes held in the index up to date, so that a later status can
        // pass over unchanged files without reading them.
        run({"git", "-C", r, "update-index", "-q", "--refresh"});
    }
};

// The repository and the reader share one file reader.
std::shared_ptr<GitStatusReader> statusReader()
{
    auto files = std::make_shared<DefaultFileReader>();
    return std::make_shared<GitStatusReader>(std::make_shared<GitRepository>(files),
                                             std::make_shared<GitComparisonBaseResolver>(), files);
}

void BM_ChangedFilesFilter(benchmark::State &state)
{
    Repository repo;
    const auto reader = statusReader();
    reader->status(repo.root, GitComparisonTarget::head); // warm the hash cache like a running app
    double statusTotal = 0;
    double shownTotal = 0;
    for (auto _ : state) {
        // The status read as the application makes it: through the store, on
        // its pool, back on the main thread.
        GitStatusStore store(reader, [root = repo.root](const QString &) { return std::optional<QString>(root); });
        // The store is new in each round, so no round starts from the status an earlier store had
        // read.
        QElapsedTimer timer;
        timer.start();
        QFuture<GitStatusResult> read =
            store.statuses(repo.root, GitComparisonTarget::head, GitStatusRefreshPolicy::always);
        waitUntil([&] { return read.isFinished(); });
        statusTotal += ms(timer);

        // The sidebar asks the same store, which has by now read the status once. It is held by
        // plain pointer, so the store is declared first and outlives both `git` and the sidebar.
        auto git = std::make_shared<SidebarGitReader>(std::make_shared<RootIndex>(repo.root), &store);
        SidebarDisplaySettings settings;
        settings.layoutMode = SidebarLayoutMode::tree;
        settings.showChangedFilesOnly = true;
        Sidebar sidebar(repo.root, settings, git);
        timer.restart();
        sidebar.navigator->listing().refreshFileList();
        // Shown: every changed file has its row among the visible ones.
        waitUntil([&] {
            // Counted afresh at every turn of the loop. Folders are left out because the tree also
            // shows those that lead to a changed file; 100 is the number of files Repository
            // changes.
            const FileListSnapshot snapshot = sidebar.navigator->fileListModel().listSnapshot();
            qsizetype files = 0;
            for (size_t i = 0; i < snapshot.size(); ++i)
                files += snapshot.at(i).isFolder() ? 0 : 1;
            return files == 100;
        });
        shownTotal += ms(timer);
    }
    state.counters["git_status_ms"] = statusTotal / double(state.iterations());
    state.counters["changed_filter_ms"] = shownTotal / double(state.iterations());
}

// The sidebar list on screen over the 100,000-row tree: one frame of
// scrolling by a page, and one filter keystroke until the list is painted.
void BM_ScrollFrame(benchmark::State &state)
{
    SidebarDisplaySettings settings;
    settings.layoutMode = SidebarLayoutMode::tree;
    FileListModel model("/repo", {}, std::nullopt, settings);
    BigTree tree;
    model.setEntries(SidebarRowBuilder::rows(tree.root.rootChildren, tree.expansion.material(), true), "/repo", false);
    FileListView view(&model, {}, "/");
    // A fixed size keeps the number of rows painted the same from frame to frame.
    view.resize(300, 800);
    view.show();
    // Lets the view handle its first show and layout events before the scroll bar is read and the
    // timing starts.
    QCoreApplication::processEvents();
    QScrollBar *bar = view.list()->verticalScrollBar();
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A page down, or back to the top when that would pass the end. With a maximum of 1000 and
        // a page of 300 the values go 300, 600, 900, then 0, as 1200 is too far.
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        // Renders the list into a pixmap before returning, so the painting falls inside the timing
        // instead of waiting for a later paint event.
        benchmark::DoNotOptimize(view.list()->viewport()->grab());
        total += ms(timer);
    }
    state.counters["scroll_frame_ms"] = total / double(state.iterations());
}

void BM_ViewFilterKeystroke(benchmark::State &state)
{
    SidebarDisplaySettings settings;
    settings.layoutMode = SidebarLayoutMode::tree;
    FileListModel model("/repo", {}, std::nullopt, settings);
    BigTree tree;
    model.setEntries(SidebarRowBuilder::rows(tree.root.rootChildren, tree.expansion.material(), true), "/repo", false);
    FileListView view(&model, {}, "/");
    view.resize(300, 800);
    view.show();
    QCoreApplication::processEvents();
    // Sixteen iterations go through these eight texts twice, so the step back from the longest to
    // "f" is timed once.
    const QStringList typed{"f", "fi", "fil", "file", "file1", "file12", "file123", "file1234"};
    int key = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model.transient().setFilterText(typed[key++ % typed.size()]);
        // The list lays its rows out on the next turn of the loop, as after a
        // real keystroke; then the frame.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.list()->viewport()->grab());
        total += ms(timer);
    }
    state.counters["view_filter_key_ms"] = total / double(state.iterations());
}

} // namespace

// With a fixed count the library runs each function once. Left to find a count itself, it would
// call the function repeatedly and redo the costly set-up each time.
BENCHMARK(BM_List10k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TreeRebuild)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ViewFilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(16);
// Registered last, so the others have run before Repository changes HOME for the process.
BENCHMARK(BM_ChangedFilesFilter)->Unit(benchmark::kMillisecond)->Iterations(8);

int main(int argc, char **argv)
{
    // Must exist before any widget, timer or event processing in the benchmarks, and it outlives
    // them all here.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
