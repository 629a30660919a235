// Git status, tracked files and one file's diff on a generated repository,
// side by side with the installed git command. The repository is made at run
// time in a temporary folder: TANDRO_BENCH_GIT_FILES files (100,000 unless
// set), in folders of 1,000. The rows with many untracked files and the row
// after random edits read one repository each with git and the library side
// by side; git runs with --no-optional-locks, so neither writes it.
// one_save_to_badge_ms: one file of the 100,000 saved until the sidebar's
// status of it (its badge, and so the changed-files filter) is right, along
// the application's path: the file watcher's report of the finished save, a
// read of that file through the shared store, the sidebar's reading of the
// result on the main thread.
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/GitIndexing/SuffixPathIndex.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/FileWatching/FileWatcher.h"
#include "tandro/Git/GitDiffReader.h"
#include "tandro/Git/GitStatusBadge.h"
#include "tandro/Git/GitStatusPass.h"
#include "tandro/Git/GitStatusReader.h"
#include "tandro/Git/GitStatusStore.h"
#include "tandro/Sidebar/SidebarGitStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace tandro;

namespace {

// Runs git without a shell, its output discarded; false when it fails.
bool git(const QString &folder, std::vector<std::string> arguments)
{
    // No garbage collection in the background: it would outlive the run and
    // keep writing into the folder being removed.
    std::vector<std::string> all{"git", "-c", "gc.auto=0", "-c", "maintenance.auto=false", "-C", folder.toStdString()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Repositories {
    QTemporaryDir dir;
    QString cli; // read by the git command only
    QString lib; // read by the library only (git would refresh its index)
    QStringList files;
    QString changedFile; // relative; modified in both copies
    int count = 0;

    Repositories()
    {
        count = qEnvironmentVariableIntValue("TANDRO_BENCH_GIT_FILES");
        if (count <= 0)
            count = 100000;
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("HOME", QFile::encodeName(dir.path()));
        cli = dir.path() + "/cli";
        lib = dir.path() + "/lib";
        const QByteArray body = QByteArray("some line of text in a generated file\n").repeated(3);
        for (int i = 0; i < count; ++i) {
            const QString relative = QString("d%1/file%2.md").arg(i / 1000, 3, 10, QChar('0')).arg(i);
            if (i % 1000 == 0)
                QDir().mkpath(cli + "/" + relative.section('/', 0, 0));
            QFile file(cli + "/" + relative);
            file.open(QIODevice::WriteOnly);
            file.write(body + QByteArray::number(i) + "\n");
            files << relative;
        }
        changedFile = files.at(count / 2);
        git(cli, {"init", "-q", "-b", "main"});
        git(cli, {"add", "-A"});
        git(cli, {"-c", "user.name=Bench", "-c", "user.email=bench@example.invalid", "commit", "-q", "-m", "files"});
        git(dir.path(), {"clone", "-q", "--no-hardlinks", cli.toStdString(), lib.toStdString()});
        for (const QString &root : {cli, lib}) {
            QFile file(root + "/" + changedFile);
            file.open(QIODevice::Append);
            file.write("one more line\n");
        }
        // Both copies start with a fresh index.
        git(cli, {"update-index", "-q", "--refresh"});
        git(lib, {"update-index", "-q", "--refresh"});
    }

    // Every file gets a new modification time; contents stay.
    void touchAll(const QString &root, time_t seconds) const
    {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        for (const QString &relative : files)
            utimensat(AT_FDCWD, QFile::encodeName(root + "/" + relative).constData(), times, 0);
    }
};

Repositories &repositories()
{
    static Repositories instance;
    return instance;
}

// Resident memory in kB: the current size, or the peak since the last reset.
qint64 residentKilobytes(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// How far one read lifts the resident memory above where it started: the
// peak is reset before each read (clear_refs 5), and the largest rise of
// all iterations is reported, in MB.
class PeakMemory {
public:
    void beforeRead()
    {
        // Freed memory goes back first, so that what the read needs shows
        // as growth rather than reusing pages already resident.
        malloc_trim(0);
        QFile clear("/proc/self/clear_refs");
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_start = residentKilobytes("VmRSS:");
    }
    void afterRead() { m_peak = std::max(m_peak, residentKilobytes("VmHWM:") - m_start); }
    void report(benchmark::State &state) const { state.counters["peakMemoryMB"] = double(m_peak) / 1024.0; }

private:
    qint64 m_start = 0;
    qint64 m_peak = 0;
};

std::shared_ptr<GitStatusReader> makeReader(std::shared_ptr<GitStatHashCache> cache)
{
    auto files = std::make_shared<DefaultFileReader>();
    return std::make_shared<GitStatusReader>(std::make_shared<GitRepository>(files),
                                             std::make_shared<GitComparisonBaseResolver>(), files, std::move(cache));
}

time_t nextTouchTime()
{
    static time_t next = ::time(nullptr) - 100000;
    return next += 10;
}

void BM_GitCommand_StatusFreshIndex(benchmark::State &state)
{
    auto &repos = repositories();
    for (auto _ : state)
        git(repos.cli, {"status", "--porcelain"});
}

void BM_Library_StatusFreshIndex(benchmark::State &state)
{
    auto &repos = repositories();
    const auto reader = makeReader(std::make_shared<GitStatHashCache>());
    PeakMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        memory.beforeRead();
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader->status(repos.lib, GitComparisonTarget::head));
        memory.afterRead();
    }
    memory.report(state);
}

// Every modification time moved since the last read. git re-hashes and then
// writes its index; the library may not write it and hashes (in parallel)
// what its cache does not know.
void BM_GitCommand_StatusAfterTouchingAll(benchmark::State &state)
{
    auto &repos = repositories();
    for (auto _ : state) {
        state.PauseTiming();
        repos.touchAll(repos.cli, nextTouchTime());
        state.ResumeTiming();
        git(repos.cli, {"status", "--porcelain"});
    }
}

void BM_Library_StatusAfterTouchingAll(benchmark::State &state)
{
    auto &repos = repositories();
    const auto reader = makeReader(std::make_shared<GitStatHashCache>());
    PeakMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        repos.touchAll(repos.lib, nextTouchTime());
        memory.beforeRead();
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader->status(repos.lib, GitComparisonTarget::head));
        memory.afterRead();
    }
    memory.report(state);
}

// Repeated reads after one touch: git's index is fresh again after its
// first read; the library's index on disk stays stale.
void BM_GitCommand_StatusRepeatedAfterTouch(benchmark::State &state)
{
    auto &repos = repositories();
    repos.touchAll(repos.cli, nextTouchTime());
    git(repos.cli, {"status", "--porcelain"});
    for (auto _ : state)
        git(repos.cli, {"status", "--porcelain"});
}

void BM_Library_StatusRepeatedAfterTouch(benchmark::State &state)
{
    auto &repos = repositories();
    repos.touchAll(repos.lib, nextTouchTime());
    const auto reader = makeReader(std::make_shared<GitStatHashCache>());
    reader->status(repos.lib, GitComparisonTarget::head);
    PeakMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        memory.beforeRead();
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader->status(repos.lib, GitComparisonTarget::head));
        memory.afterRead();
    }
    memory.report(state);
}

// What plain libgit2 does without the remembered hashes.
void BM_LibraryWithoutCache_StatusRepeatedAfterTouch(benchmark::State &state)
{
    auto &repos = repositories();
    const auto reader = makeReader(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader->status(repos.lib, GitComparisonTarget::head));
}

void BM_GitCommand_TrackedFiles(benchmark::State &state)
{
    auto &repos = repositories();
    for (auto _ : state)
        git(repos.cli, {"ls-files"});
}

void BM_Library_TrackedFileIndex(benchmark::State &state)
{
    auto &repos = repositories();
    const GitRepository repository(std::make_shared<DefaultFileReader>());
    for (auto _ : state)
        benchmark::DoNotOptimize(repository.trackedFileIndex(repos.lib));
}

void BM_GitCommand_OneFileDiff(benchmark::State &state)
{
    auto &repos = repositories();
    for (auto _ : state)
        git(repos.cli, {"diff", "HEAD", "--", repos.changedFile.toStdString()});
}

void BM_Library_OneFileDiff(benchmark::State &state)
{
    auto &repos = repositories();
    const GitDiffReader reader(std::make_shared<GitComparisonBaseResolver>());
    const QString file = repos.lib + "/" + repos.changedFile;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.diff(file, repos.lib, GitComparisonTarget::head));
}

// Runs the main loop until `done`, waking as soon as work is posted to it;
// false after ten minutes without.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // never sleeps longer than this without looking again
    wake.start(5);
    while (!done()) {
        if (timer.elapsed() > 600000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

// Each iteration saves the file once, alternately changed and as committed,
// and waits until the sidebar's status of it says so: the watcher's report
// of the finished save has the saved file read alone; the whole read that
// follows its quiet period (the window's reload) is waited for untimed
// before the next save.
void BM_Library_OneSaveToBadge(benchmark::State &state)
{
    auto &repos = repositories();
    const QString file = repos.lib + "/" + repos.files.at(repos.count / 3);
    const QString fileKey = pathKey(file);
    QByteArray committed;
    {
        QFile original(file);
        original.open(QIODevice::ReadOnly);
        committed = original.readAll();
    }
    // The rows before touched every file; a user's index is mostly fresh.
    git(repos.lib, {"update-index", "-q", "--refresh"});
    const auto reader = makeReader(std::make_shared<GitStatHashCache>());
    GitStatusStore store(reader, [root = repos.lib](const QString &) { return std::optional<QString>(root); });
    const QString folder = QFileInfo(file).absolutePath();
    // The application has read the status once before anything is saved.
    QFuture<GitStatusResult> first = store.statuses(folder, GitComparisonTarget::head, GitStatusRefreshPolicy::always);
    waitUntil([&] { return first.isFinished(); });

    QObject context;
    QElapsedTimer sinceSave;
    std::optional<QChar> shownBadge;
    double reported = 0;
    double reportedTotal = 0;
    int wholeReadsDone = 0;
    const auto show = [&](const GitStatusResult &result) {
        const auto sidebar = SidebarGitStatus::make(result);
        const auto status = sidebar ? sidebar->fileStatus(fileKey) : std::nullopt;
        const auto badge = status ? GitStatusBadge::appearance(*status) : std::nullopt;
        shownBadge = badge ? std::optional<QChar>(badge->character) : std::nullopt;
    };
    FileWatcher watch(
        file, kFileWatchDebounceDelay, kFileWatchRenameSettleDelay,
        // The shown file's reload asks the sidebar for a whole read.
        [&] {
            continueOnMainThread(store.statuses(folder, GitComparisonTarget::head, GitStatusRefreshPolicy::always),
                                 &context, [&](const GitStatusResult &result) {
                                     show(result);
                                     ++wholeReadsDone;
                                 });
        },
        {},
        // The finished save has the saved file read alone.
        [&] {
            reported = double(sinceSave.nsecsElapsed()) / 1e6;
            continueOnMainThread(store.filesChanged(folder, GitComparisonTarget::head, {file}), &context, show);
        });
    // Let the watch arm before the first save.
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 500; });

    bool changed = false;
    double total = 0;
    for (auto _ : state) {
        changed = !changed;
        const std::optional<QChar> expected = changed ? std::optional<QChar>('M') : std::nullopt;
        const int wholeReadsBefore = wholeReadsDone;
        sinceSave.start();
        {
            QFile saved(file);
            saved.open(QIODevice::WriteOnly | QIODevice::Truncate);
            saved.write(changed ? committed + "saved\n" : committed);
        }
        shownBadge = changed ? std::nullopt : std::optional<QChar>('M');
        if (!waitUntil([&] { return shownBadge == expected; })) {
            state.SkipWithError("the badge never showed the save");
            break;
        }
        total += double(sinceSave.nsecsElapsed()) / 1e6;
        reportedTotal += reported;
        state.PauseTiming();
        const bool settled = waitUntil([&] { return wholeReadsDone > wholeReadsBefore; });
        state.ResumeTiming();
        if (!settled || shownBadge != expected) {
            state.SkipWithError("the whole read after the save disagreed with the quick one");
            break;
        }
    }
    watch.stop();
    state.counters["one_save_to_badge_ms"] = total / double(state.iterations());
    state.counters["watcher_report_ms"] = reportedTotal / double(state.iterations());
    // Leave the file as committed for the rows that follow.
    QFile restored(file);
    restored.open(QIODevice::WriteOnly | QIODevice::Truncate);
    restored.write(committed);
}

// One repository read by both git and the library (git without optional
// locks, so it never refreshes the index): `tracked` committed files in
// folders of 1,000, then `untracked` files added after the commit, either
// spread over 100 new folders and the tracked ones, or all in one folder.
struct SharedRepository {
    QTemporaryDir dir;
    QString root;

    SharedRepository(int tracked, int untracked, bool untrackedInOneFolder)
    {
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("HOME", QFile::encodeName(dir.path()));
        root = dir.path() + "/repo";
        const QByteArray body = QByteArray("some line of text in a generated file\n").repeated(3);
        const auto write = [&](const QString &relative, const QByteArray &content) {
            QDir().mkpath(QFileInfo(root + "/" + relative).path());
            QFile file(root + "/" + relative);
            file.open(QIODevice::WriteOnly);
            file.write(content);
        };
        for (int i = 0; i < tracked; ++i)
            write(QString("d%1/file%2.md").arg(i / 1000, 3, 10, QChar('0')).arg(i),
                  body + QByteArray::number(i) + "\n");
        git(root, {"init", "-q", "-b", "main"});
        git(root, {"add", "-A"});
        git(root, {"-c", "user.name=Bench", "-c", "user.email=bench@example.invalid", "commit", "-q", "-m", "files"});
        for (int i = 0; i < untracked; ++i) {
            const QString folder = untrackedInOneFolder ? QString("out")
                                   : i % 2 == 0
                                       ? QString("new%1").arg(i % 200, 3, 10, QChar('0'))
                                       : QString("d%1").arg(i % std::max(1, tracked / 1000), 3, 10, QChar('0'));
            write(QString("%1/untracked%2.txt").arg(folder).arg(i), QByteArray::number(i) + "\n");
        }
        git(root, {"update-index", "-q", "--refresh"});
    }

    // Edits as a user leaves them: files changed, deleted, moved (some
    // staged), added and left untracked, the same ones on every run.
    void editAtRandom(int tracked)
    {
        std::mt19937 random(35);
        std::uniform_int_distribution<int> pick(0, tracked - 1);
        const auto path = [](int i) { return QString("d%1/file%2.md").arg(i / 1000, 3, 10, QChar('0')).arg(i); };
        QSet<int> used;
        const auto next = [&] {
            int i = pick(random);
            while (used.contains(i))
                i = pick(random);
            used.insert(i);
            return i;
        };
        for (int n = 0; n < tracked / 100; ++n) {
            QFile file(root + "/" + path(next()));
            file.open(QIODevice::Append);
            file.write("an edit\n");
        }
        for (int n = 0; n < tracked / 1000; ++n)
            QFile::remove(root + "/" + path(next()));
        std::vector<std::string> staged{"add"};
        for (int n = 0; n < tracked / 500; ++n) {
            const int i = next();
            const QString moved = QString("moved/m%1/file%2.md").arg(n % 10).arg(i);
            QDir().mkpath(root + "/" + QFileInfo(moved).path());
            QFile::rename(root + "/" + path(i), root + "/" + moved);
            if (n % 2 == 0) {
                git(root, {"rm", "-q", "--cached", path(i).toStdString()});
                staged.push_back(moved.toStdString());
            }
        }
        for (int n = 0; n < tracked / 200; ++n) {
            QDir().mkpath(root + QString("/added%1").arg(n % 20));
            QFile file(root + QString("/added%1/new%2.md").arg(n % 20).arg(n));
            file.open(QIODevice::WriteOnly);
            file.write("a new file " + QByteArray::number(n) + "\n");
        }
        git(root, staged);
        git(root, {"update-index", "-q", "--refresh"});
    }
};

SharedRepository &untracked30k()
{
    static SharedRepository instance(1000, 30000, false);
    return instance;
}

SharedRepository &untrackedOneFolder100k()
{
    static SharedRepository instance(1000, 100000, true);
    return instance;
}

SharedRepository &afterRandomEdits()
{
    static const int files = [] {
        const int set = qEnvironmentVariableIntValue("TANDRO_BENCH_GIT_EDIT_FILES");
        return set > 0 ? set : 46000;
    }();
    static SharedRepository instance(files, 0, false);
    static const bool edited = (instance.editAtRandom(files), true);
    (void)edited;
    return instance;
}

// git's report with every untracked file, beside the pass that makes the
// same report; git's normal report beside the reader (an untracked folder
// is one entry).
void gitAllUntracked(benchmark::State &state, SharedRepository &repository)
{
    for (auto _ : state)
        git(repository.root, {"--no-optional-locks", "status", "--porcelain=v2", "-z", "--untracked-files=all"});
}

void gitNormal(benchmark::State &state, SharedRepository &repository)
{
    for (auto _ : state)
        git(repository.root, {"--no-optional-locks", "status", "--porcelain=v2", "-z"});
}

void passAllUntracked(benchmark::State &state, SharedRepository &repository)
{
    GitStatHashCache cache;
    GitLibrary::OpenResult opened = GitLibrary::open(repository.root);
    if (!opened.handle) {
        state.SkipWithError("no repository");
        return;
    }
    for (auto _ : state) {
        GitStatusPass pass(opened.handle.get(), &cache, repository.root, cache.threads());
        benchmark::DoNotOptimize(pass.run());
    }
}

void readerNormal(benchmark::State &state, SharedRepository &repository)
{
    const auto reader = makeReader(std::make_shared<GitStatHashCache>());
    for (auto _ : state)
        benchmark::DoNotOptimize(reader->status(repository.root, GitComparisonTarget::head));
}

void BM_GitCommand_Untracked30k_AllUntracked(benchmark::State &state)
{
    gitAllUntracked(state, untracked30k());
}
void BM_Pass_Untracked30k(benchmark::State &state)
{
    passAllUntracked(state, untracked30k());
}
void BM_GitCommand_Untracked30k(benchmark::State &state)
{
    gitNormal(state, untracked30k());
}
void BM_Library_Untracked30k(benchmark::State &state)
{
    readerNormal(state, untracked30k());
}

void BM_GitCommand_UntrackedOneFolder100k_AllUntracked(benchmark::State &state)
{
    gitAllUntracked(state, untrackedOneFolder100k());
}
void BM_Pass_UntrackedOneFolder100k(benchmark::State &state)
{
    passAllUntracked(state, untrackedOneFolder100k());
}
void BM_GitCommand_UntrackedOneFolder100k(benchmark::State &state)
{
    gitNormal(state, untrackedOneFolder100k());
}
void BM_Library_UntrackedOneFolder100k(benchmark::State &state)
{
    readerNormal(state, untrackedOneFolder100k());
}

void BM_GitCommand_AfterRandomEdits_AllUntracked(benchmark::State &state)
{
    gitAllUntracked(state, afterRandomEdits());
}
void BM_Pass_AfterRandomEdits(benchmark::State &state)
{
    passAllUntracked(state, afterRandomEdits());
}
void BM_GitCommand_AfterRandomEdits(benchmark::State &state)
{
    gitNormal(state, afterRandomEdits());
}
void BM_Library_AfterRandomEdits(benchmark::State &state)
{
    readerNormal(state, afterRandomEdits());
}

} // namespace

#define TANDRO_GIT_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)

TANDRO_GIT_BENCH(BM_GitCommand_StatusFreshIndex);
TANDRO_GIT_BENCH(BM_Library_StatusFreshIndex);
TANDRO_GIT_BENCH(BM_GitCommand_StatusAfterTouchingAll);
TANDRO_GIT_BENCH(BM_Library_StatusAfterTouchingAll);
TANDRO_GIT_BENCH(BM_GitCommand_StatusRepeatedAfterTouch);
TANDRO_GIT_BENCH(BM_Library_StatusRepeatedAfterTouch);
TANDRO_GIT_BENCH(BM_LibraryWithoutCache_StatusRepeatedAfterTouch);
TANDRO_GIT_BENCH(BM_GitCommand_TrackedFiles);
TANDRO_GIT_BENCH(BM_Library_TrackedFileIndex);
TANDRO_GIT_BENCH(BM_GitCommand_OneFileDiff);
TANDRO_GIT_BENCH(BM_Library_OneFileDiff);
BENCHMARK(BM_Library_OneSaveToBadge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
TANDRO_GIT_BENCH(BM_GitCommand_Untracked30k_AllUntracked);
TANDRO_GIT_BENCH(BM_Pass_Untracked30k);
TANDRO_GIT_BENCH(BM_GitCommand_Untracked30k);
TANDRO_GIT_BENCH(BM_Library_Untracked30k);
TANDRO_GIT_BENCH(BM_GitCommand_UntrackedOneFolder100k_AllUntracked);
TANDRO_GIT_BENCH(BM_Pass_UntrackedOneFolder100k);
TANDRO_GIT_BENCH(BM_GitCommand_UntrackedOneFolder100k);
TANDRO_GIT_BENCH(BM_Library_UntrackedOneFolder100k);
TANDRO_GIT_BENCH(BM_GitCommand_AfterRandomEdits_AllUntracked);
TANDRO_GIT_BENCH(BM_Pass_AfterRandomEdits);
TANDRO_GIT_BENCH(BM_GitCommand_AfterRandomEdits);
TANDRO_GIT_BENCH(BM_Library_AfterRandomEdits);

int main(int argc, char **argv)
{
    // The file watcher and the status store report on the main thread.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
