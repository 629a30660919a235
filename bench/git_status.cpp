// Git status, tracked files and one file's diff on a generated repository,
// side by side with the installed git command. The repository is made at run
// time in a temporary folder: TANDRO_BENCH_GIT_FILES files (100,000 unless
// set), in folders of 1,000.
#include "TandroKit/GitIndexing/SuffixPathIndex.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/GitDiffReader.h"
#include "tandro/Git/GitStatusReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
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

BENCHMARK_MAIN();
