// Quick open's match-and-rank per keystroke over 212,000 paths (the files
// under /usr, topped up with copies under other folders) and over the
// 10,000-file cap, beside the whole-process runs of `fzf --filter` and
// `fzy --show-matches` on the same list (rows skipped when the tool is not
// installed). Then the ranking-quality table: queries over this repository's
// own file list, each with the file a person means; counts how often ours
// and fzf put it first (the file's header or source twin first counts too:
// a person would not call that wrong). Then the panel: one typed character
// over 10,000 candidates until the panel has repainted, and quick open shown
// in a 100,000-file repository whose tracked-file index is warm until its
// first rows are painted.
#include "TandroKit/QuickOpen/QuickOpenCandidateSet.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/QuickOpen/AppQuickOpenEnvironment.h"
#include "tandro/QuickOpen/QuickOpenView.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace tandro;

namespace {

// Both the point where the walk over /usr stops and the length the list is topped up to.
constexpr int kPathCount = 212000;

// What people type: one letter, an extension, initials, a name, a path piece.
const QStringList kTimingQueries{QStringLiteral("a"),       QStringLiteral("cfg"),
                                 QStringLiteral("readme"),  QStringLiteral("libqt6core"),
                                 QStringLiteral("pyinit"),  QStringLiteral("share/doc/copyright"),
                                 QStringLiteral("bmstore"), QStringLiteral("main.c")};

// Sorting makes the order independent of how the file system lists its folders. If /usr holds
// 90,000 files, copy-1 brings the list to 180,000 and copy-2 adds its first 32,000. The leading
// slash is cut off each path, which setOf() puts back for the full path.
QStringList makePaths()
{
    QStringList base;
    QDirIterator it(QStringLiteral("/usr"), QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && base.size() < kPathCount)
        base.append(it.next().mid(1));
    std::sort(base.begin(), base.end());
    QStringList paths = base;
    // The check for an empty base ends the loop when the walk found nothing; without it the list
    // could never grow and the loop would not end.
    for (int copy = 1; paths.size() < kPathCount && !base.isEmpty(); ++copy) {
        const QString prefix = QStringLiteral("home/dev/projects/copy-%1/").arg(copy);
        for (const QString &path : base) {
            if (paths.size() >= kPathCount)
                break;
            paths.append(prefix + path);
        }
    }
    return paths;
}

// Each candidate carries the path twice with a leading slash and once without. The form without it
// is the one BM_RankingQuality compares, as pathText, with the names git lists.
QuickOpenCandidateSet setOf(const QStringList &paths)
{
    QList<QuickOpenCandidate> candidates;
    candidates.reserve(paths.size());
    for (const QString &path : paths)
        candidates.append({QLatin1Char('/') + path, path, QuickOpenCandidate::Source::other, QLatin1Char('/') + path});
    return QuickOpenCandidateSet(std::move(candidates), false);
}

// The member order matters: paths has to be filled before all and capped are built from it. The
// same list goes to the file the outside tools read, so they search the paths that the full set
// holds.
struct Fixture {
    QTemporaryDir dir;
    QStringList paths = makePaths();
    QString listFile;
    QuickOpenCandidateSet all = setOf(paths);
    // The first 10,000 paths of the list, so the small set is a part of the large one rather than
    // a different mix of names.
    QuickOpenCandidateSet capped = setOf(paths.mid(0, 10000));

    Fixture()
    {
        listFile = dir.path() + QStringLiteral("/paths.txt");
        QFile file(listFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(paths.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    // Built on the first call and kept until the process ends. The benchmarks that use it call it
    // before their timed loops, so walking /usr and building the sets is in none of the figures.
    static Fixture &shared()
    {
        static Fixture fixture;
        return fixture;
    }
};

// Runs a tool over a list file; its standard output, or none when it could
// not run.
std::optional<QByteArray> runFilter(const QString &program, const QStringList &arguments, const QString &input)
{
    // The exit code is not looked at: fzf ends with 1 when nothing matches, and that is an answer
    // with empty output, not a failed run. A process still running after 60 seconds is killed when
    // this object is destroyed.
    QProcess process;
    process.setStandardInputFile(input);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The counter is the mean for one query, while the benchmark's own time is for all eight together.
// Five iterations over eight queries make 40 measured runs. The timer is started anew for each
// query, so only the matching call is inside it.
void rank(benchmark::State &state, const QuickOpenCandidateSet &set, const char *counter)
{
    qint64 nanoseconds = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        for (const QString &query : kTimingQueries) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(set.matches(query, 50));
            nanoseconds += timer.nsecsElapsed();
            ++runs;
        }
    }
    state.counters[counter] = double(nanoseconds) / double(runs) / 1e6;
}

void BM_Rank212k(benchmark::State &state)
{
    rank(state, Fixture::shared().all, "rank_212k_ms");
}

void BM_Rank10k(benchmark::State &state)
{
    rank(state, Fixture::shared().capped, "rank_10k_ms");
}

// The same mean per query as in rank(), but each run starts a process that reads the whole list
// again, so start-up, reading and output are part of the figure. The arguments come from a plain
// function pointer, which the callers' lambdas convert to because they capture nothing.
void yardstick(benchmark::State &state, const char *tool, const char *counter,
               QStringList (*arguments)(const QString &query))
{
    const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
    // Leaving before the loop reports the row as skipped, with no counter, instead of timing a
    // program that cannot start.
    if (program.isEmpty()) {
        state.SkipWithError((std::string(tool) + " is not installed").c_str());
        return;
    }
    const Fixture &fixture = Fixture::shared();
    qint64 nanoseconds = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        for (const QString &query : kTimingQueries) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(runFilter(program, arguments(query), fixture.listFile));
            nanoseconds += timer.nsecsElapsed();
            ++runs;
        }
    }
    state.counters[counter] = double(nanoseconds) / double(runs) / 1e6;
}

void BM_Fzf(benchmark::State &state)
{
    yardstick(state, "fzf", "fzf_ms", [](const QString &q) { return QStringList{QStringLiteral("--filter"), q}; });
}

void BM_Fzy(benchmark::State &state)
{
    yardstick(state, "fzy", "fzy_ms",
              [](const QString &q) { return QStringList{QStringLiteral("--show-matches=") + q}; });
}

// This repository's files: the folder two levels above the benchmark.
QStringList repositoryFiles()
{
    // For a benchmark in /work/tandro/build/bench the root is /work/tandro. Started there, git
    // lists paths relative to that folder, the form used in kQualityQueries. The list is empty
    // when git cannot run, or when it fails and prints nothing, and BM_RankingQuality then skips.
    QDir root(QCoreApplication::applicationDirPath());
    root.cdUp();
    root.cdUp();
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), root.path(), QStringLiteral("ls-files")});
    if (!git.waitForFinished(30000))
        return {};
    return QString::fromUtf8(git.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A query and the file a person typing it means.
const std::pair<const char *, const char *> kQualityQueries[] = {
    {"readme", "README.md"},
    {"arch", "docs/ARCHITECTURE.md"},
    {"bmstore", "TandroKit/Bookmarks/BookmarkStore.cpp"},
    {"bookmarkstoreh", "TandroKit/Bookmarks/BookmarkStore.h"},
    {"fuzzy", "TandroKit/QuickOpen/FuzzyMatcher.cpp"},
    {"userdefaults.h", "TandroKit/Foundation/UserDefaults.h"},
    {"pathkey.cpp", "TandroKit/Files/PathKey.cpp"},
    {"filetype.h", "TandroKit/Loading/FileType.h"},
    {"viewerstore.cpp", "tandro/Viewer/ViewerStore.cpp"},
    {"appentry.h", "tandro/App/AppEntry.h"},
    {"cliopen.h", "TandroKit/Requests/CLIOpenOptions.h"},
    {"wire.cpp", "TandroKit/Requests/CLIRequestWire.cpp"},
    {"testcmake", "tests/CMakeLists.txt"},
    {"tandrotargets", "cmake/TandroTargets.cmake"},
    {"checkincl", "cmake/CheckIncludes.cmake"},
    {"gitstatusreader.h", "tandro/Git/GitStatusReader.h"},
    {"loadpipeline.cpp", "TandroKit/Loading/ViewerLoadPipeline.cpp"},
    {"pdfprobe.h", "TandroPDFProbe/PDFDataProbe.h"},
    {"rendersurface.cpp", "TandroRenderKit/WebKitRenderSurface.cpp"},
    {"benchgit", "bench/git_status.cpp"},
    {"setup", "scripts/setup"},
    {"mdembed.cpp", "TandroKit/Loading/MarkdownImageEmbedder.cpp"},
    {"filewatcher.cpp", "tandro/FileWatching/FileWatcher.cpp"},
    {"desktop.in", "packaging/com.quorvi.tandro.desktop.in"},
    {"clilauncher", "TandroCLI/CLIAppLauncher.cpp"},
    {"endtoend", "tests/TandroCLI/EndToEndTests.cpp"},
    {"receiver.h", "tandro/CommandLine/AppCLIRequestReceiver.h"},
    // A file-name stem among many similar paths.
    {"filelistmodel", "tandro/Sidebar/FileListModel.cpp"},
    {"sessionstore", "tandro/Session/SessionStore.cpp"},
    {"tabgroupwindow", "tandro/Windows/TabGroupWindow.cpp"},
    // Two folder names shortened, then the file.
    {"tkquickopenquery", "TandroKit/QuickOpen/QuickOpenQuery.cpp"},
    {"sbviewsfilelistview", "tandro/SidebarViews/FileListView.cpp"},
    {"tkloadpipeline", "TandroKit/Loading/ViewerLoadPipeline.cpp"},
    // Typed with a typo: a letter left out, a letter swapped.
    {"tandro/sesionstore", "tandro/Session/SessionStore.cpp"},
    {"sidebarnavigtor", "tandro/Sidebar/SidebarNavigator.cpp"},
    {"windows/tabgroupwidnow", "tandro/Windows/TabGroupWindow.cpp"},
};

// The header of a source file and the source of a header: either one first
// is what the person asked for.
bool isMeantOrTwin(const QString &first, const QString &meant)
{
    // Covers the files that have no twin, such as scripts/setup or README.md.
    if (first == meant)
        return true;
    const QFileInfo a(first);
    const QFileInfo b(meant);
    if (a.path() != b.path() || a.completeBaseName() != b.completeBaseName())
        return false;
    static const QStringList sources{QStringLiteral("cpp"), QStringLiteral("c"), QStringLiteral("cc")};
    static const QStringList headers{QStringLiteral("h"), QStringLiteral("hpp")};
    // One suffix has to come from each list, so two sources of the same name, a .c and a .cpp, are
    // not twins.
    return (sources.contains(a.suffix()) && headers.contains(b.suffix())) ||
           (headers.contains(a.suffix()) && sources.contains(b.suffix()));
}

void BM_RankingQuality(benchmark::State &state)
{
    const QStringList files = repositoryFiles();
    if (files.isEmpty()) {
        state.SkipWithError("no git file list");
        return;
    }
    const QuickOpenCandidateSet set = setOf(files);
    QTemporaryDir dir;
    // fzf reads its candidates from this file, one path on each line, so both rankings work on the
    // same names.
    const QString listFile = dir.path() + QStringLiteral("/files.txt");
    {
        // The inner block closes the file, and so writes out what is buffered, before fzf opens
        // it.
        QFile file(listFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(files.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    const QString fzf = QStandardPaths::findExecutable(QStringLiteral("fzf"));
    int ours = 0;
    int theirs = 0;
    int asked = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counters describe one pass over the table however many
        // iterations are run.
        ours = theirs = asked = 0;
        std::printf("\n%-24s %-45s %-6s %-6s\n", "query", "meant", "ours", "fzf");
        for (const auto &[query, meant] : kQualityQueries) {
            if (!files.contains(QLatin1String(meant)))
                continue; // a file this checkout does not have
            // Counts only the queries whose file is in the list, which is the total both scores
            // are to be read against.
            ++asked;
            const QList<QuickOpenCandidate> ranked = set.matches(QLatin1String(query), 50);
            const bool oursFirst = !ranked.isEmpty() && isMeantOrTwin(ranked.first().pathText, QLatin1String(meant));
            bool fzfFirst = false;
            if (!fzf.isEmpty()) {
                const auto output = runFilter(fzf, {QStringLiteral("--filter"), QLatin1String(query)}, listFile);
                // fzf prints its best match first, so only the first line is compared. With no
                // output that line is empty and matches no file.
                fzfFirst =
                    output && isMeantOrTwin(QString::fromUtf8(output->split('\n').value(0)), QLatin1String(meant));
            }
            ours += oursFirst;
            theirs += fzfFirst;
            std::printf("%-24s %-45s %-6s %-6s\n", query, meant, oursFirst ? "first" : "-",
                        fzf.isEmpty() ? "n/a" : (fzfFirst ? "first" : "-"));
        }
    }
    state.counters["queries"] = asked;
    state.counters["ours_first"] = ours;
    // Left out when fzf is missing, since a count of zero would read as a bad ranking.
    if (!fzf.isEmpty())
        state.counters["fzf_first"] = theirs;
}

// An environment with the candidates at hand: the panel's own cost alone.
class PreparedEnvironment final : public QuickOpenEnvironment {
public:
    // The futures handed out below are already finished, so the panel waits for no disk or git
    // work. It is told there is no current file, no folder listing and no folder at any path, and
    // a file to open comes back as the path it was given.
    explicit PreparedEnvironment(QuickOpenCandidateSet set) : m_set(std::move(set)) {}
    bool includesHiddenFiles() const override { return false; }
    std::optional<QString> currentFilePath() const override { return std::nullopt; }
    QFuture<QuickOpenCandidateSet> candidateSet() override { return QtFuture::makeReadyFuture(m_set); }
    QFuture<std::optional<QStringList>> directoryEntries(const QString &) override
    {
        return QtFuture::makeReadyFuture(std::optional<QStringList>());
    }
    QFuture<bool> isDirectory(const QString &) override { return QtFuture::makeReadyFuture(false); }
    QFuture<std::optional<QString>> resolveFileToOpen(const QString &path) override
    {
        return QtFuture::makeReadyFuture(std::optional<QString>(path));
    }

private:
    QuickOpenCandidateSet m_set;
};

// Counts the list's paints, so a measurement ends when the rows are drawn.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    // Installed on the list's viewport, because that is where a scroll area receives its paint
    // events. The count goes up just before the paint is handled, and returning false lets the
    // event go on to the viewport so the rows are still drawn.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The caller reads the count before it acts, so a paint that already came during the action ends
// the wait at once. The loop looks at the count only after processEvents() has returned, when the
// paint is done. Without any paint it gives up after two seconds, and the run is recorded with
// that time.
void waitForPaint(const PaintCounter &counter, int before)
{
    QElapsedTimer waited;
    waited.start();
    while (counter.paints == before && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_KeystrokeToPaint(benchmark::State &state)
{
    QuickOpenView view(
        std::make_unique<QuickOpenModel>(std::make_unique<PreparedEnvironment>(Fixture::shared().capped)));
    view.resize(view.sizeHint());
    view.show();
    // A window that is not exposed gets no paint events, and every keystroke would then run into
    // the time limit of waitForPaint().
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the panel was not shown");
        return;
    }
    PaintCounter counter;
    view.list()->viewport()->installEventFilter(&counter);
    // Each round types one character of a query, then takes it back.
    const QString typed = QStringLiteral("libcore");
    qint64 nanoseconds = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        // The query grows by one letter a step, from "l" to "libcore", so the mean covers short
        // queries with many matches as well as longer ones. Seven letters in each of 20 iterations
        // give 140 runs.
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const int before = counter.paints;
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(view.field(), typed[i].toLatin1());
            waitForPaint(counter, before);
            nanoseconds += timer.nsecsElapsed();
            ++runs;
        }
        // Going back to an empty query is outside the timer. The events it leaves are handled
        // here, before the next round reads the paint count, so they are less likely to be taken
        // for the paint of its first letter.
        view.field()->clear();
        view.model().setQueryText(QString());
        QCoreApplication::processEvents();
    }
    state.counters["keystroke_to_paint_ms"] = double(nanoseconds) / double(runs) / 1e6;
}

// A repository of `count` empty files, written straight into the index (one
// blob for all: adding them through git would take minutes), and the one
// file that is open.
QString makeLargeRepository(const QString &folder, int count)
{
    // Returns the path of README.md, or an empty string when a file cannot be created. The one
    // process object is used for each git command in turn, waiting for one to end before the next
    // starts.
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
    git.waitForFinished();
    QFile open(folder + QStringLiteral("/README.md"));
    if (!open.open(QIODevice::WriteOnly))
        return {};
    open.write("# Large\n");
    // Closed before git hashes it, so the content is on disk and not still in the buffer.
    open.close();
    git.start(QStringLiteral("git"),
              {QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("README.md")});
    git.waitForFinished();
    // hash-object prints the id followed by a line break, which would split the index entries
    // built from it.
    const QByteArray blob = git.readAllStandardOutput().trimmed();
    QByteArray entries;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QStringLiteral("module%1/part%2/source_file_%3.cpp").arg(i / 1000).arg((i / 50) % 20).arg(i);
        if (i % 50 == 0)
            QDir(folder).mkpath(QFileInfo(path).path());
        QFile file(folder + QLatin1Char('/') + path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The form --index-info reads: mode, blob id and stage 0, then a tab and the path. Git
        // takes the id as given and does not read the file.
        entries += "100644 " + blob + " 0\t" + path.toUtf8() + '\n';
    }
    entries += "100644 " + blob + " 0\tREADME.md\n";
    git.start(QStringLiteral("git"),
              {QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--index-info")});
    git.waitForStarted();
    git.write(entries);
    // update-index reads until its input ends, so it would not finish while the channel stays
    // open. The channel closes only after the entries still waiting have been written.
    git.closeWriteChannel();
    git.waitForFinished(120000);
    return folder + QStringLiteral("/README.md");
}

void BM_OpenToRows(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString anchor = makeLargeRepository(dir.path(), 100000);
    // One index object is shared by the environments of all iterations, which is what lets the
    // tracked files read below serve each of them.
    auto gitIndex = std::make_shared<GitCommandFileIndex>(
        std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
    const auto tracked = gitIndex->trackedFileIndex(anchor); // warm, as after the first showing
    if (anchor.isEmpty() || !tracked || tracked->isEmpty()) {
        state.SkipWithError("no repository");
        return;
    }
    qint64 nanoseconds = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        // Started before the environment, model and view are built, so their construction counts
        // as part of opening the panel.
        QElapsedTimer timer;
        timer.start();
        AppQuickOpenEnvironment::Inputs inputs;
        inputs.gitIndex = gitIndex;
        inputs.currentFile = anchor;
        QuickOpenView view(std::make_unique<QuickOpenModel>(std::make_unique<AppQuickOpenEnvironment>(inputs)));
        PaintCounter counter;
        view.list()->viewport()->installEventFilter(&counter);
        view.resize(view.sizeHint());
        view.show();
        // Three things have to hold together: loading has ended, the list has been painted at
        // least once and there are candidates. One alone could be true of a panel that is still
        // empty. After 20 seconds the loop ends anyway and that time is recorded.
        while ((view.model().isLoading() || counter.paints == 0 || view.model().candidates().isEmpty()) &&
               timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Read before the view is destroyed at the end of the iteration, so the counter leaves out
        // closing the panel, which the benchmark's own time includes.
        nanoseconds += timer.nsecsElapsed();
        ++runs;
    }
    state.counters["open_to_rows_ms"] = double(nanoseconds) / double(runs) / 1e6;
}

} // namespace

BENCHMARK(BM_Rank212k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Fzf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Fzy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Rank10k)->Unit(benchmark::kMillisecond)->Iterations(50);
// One iteration, as the ranking does not change between passes and each pass prints the whole
// table.
BENCHMARK(BM_RankingQuality)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KeystrokeToPaint)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenToRows)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, because two of them create widgets and
    // repositoryFiles() asks it for the program's folder. It takes Qt's own options out of the
    // arguments and leaves the rest for the benchmark library.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
