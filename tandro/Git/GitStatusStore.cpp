#include "tandro/Git/GitStatusStore.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"

#include <QPointer>
#include <QPromise>

#include <exception>

namespace tandro {

namespace {

// A read that throws (memory or threads running out) ends as a failed read:
// its continuation must always run, or the read would stay in flight and
// every later request for its repository would wait for it forever.
template <typename T, typename F> T failedIfThrown(F &&read, T failed)
{
    try {
        return read();
    } catch (const std::exception &error) {
        qCWarning(lcGit) << "git status read failed:" << error.what();
    } catch (...) {
        qCWarning(lcGit) << "git status read failed";
    }
    return failed;
}

// A future for one result, and the call that delivers it.
std::pair<QFuture<GitStatusResult>, std::function<void(const GitStatusResult &)>> promisedResult()
{
    auto promise = std::make_shared<QPromise<GitStatusResult>>();
    promise->start();
    return {promise->future(), [promise](const GitStatusResult &value) {
                promise->addResult(value);
                promise->finish();
            }};
}

} // namespace

GitStatusStore::GitStatusStore(std::shared_ptr<const GitStatusReading> reader, RootResolver resolveRepositoryRoot,
                               QObject *parent)
    : QObject(parent), m_reader(std::move(reader)),
      m_resolveRepositoryRoot(resolveRepositoryRoot ? std::move(resolveRepositoryRoot)
                                                    : RootResolver([](const QString &) { return std::nullopt; }))
{}

GitStatusResult GitStatusStore::result(const QString &root, const std::optional<GitStatusSnapshot> &snapshot)
{
    GitStatusResult result;
    result.repositoryRoot = root;
    if (snapshot) {
        result.statuses = snapshot->statuses;
        result.indexURL = snapshot->indexURL;
        result.indeterminateRoots = snapshot->indeterminateRoots;
        result.comparison = snapshot->comparison;
        result.referenceFiles = snapshot->referenceFiles;
    }
    return result;
}

QFuture<GitStatusResult> GitStatusStore::statuses(const QString &directoryPath, GitComparisonTarget target,
                                                  GitStatusRefreshPolicy policy)
{
    auto [future, deliver] = promisedResult();

    resolveRoot(directoryPath, [this, target, policy, deliver](const std::optional<QString> &root) {
        if (!root) {
            deliver(GitStatusResult::empty());
            return;
        }
        const auto read = [this, root = *root, target, deliver]() {
            snapshot(root, target, [root, deliver](const std::optional<GitStatusSnapshot> &snapshot) {
                deliver(result(root, snapshot));
            });
        };
        const Key key{pathKey(*root), target};
        if (policy == GitStatusRefreshPolicy::always || !m_cache.contains(key)) {
            read();
            return;
        }
        std::shared_ptr<const GitStatusReading> reader = m_reader;
        // None when the fingerprint could not be read: then nothing proves
        // the cache current. HEAD and the base count as the index does.
        using Fingerprint = std::optional<std::pair<std::optional<QDateTime>, QByteArray>>;
        const QStringList referenceFiles = m_cache.value(key).referenceFiles;
        const auto fingerprint = withBlockingWork(WorkPriority::utility, [reader, root = *root, referenceFiles] {
            return failedIfThrown(
                [&] {
                    return Fingerprint({reader->indexFingerprint(root), gitFilesStamp(referenceFiles)});
                },
                Fingerprint());
        });
        continueOnMainThread(fingerprint, this, [this, key, root = *root, read, deliver](const Fingerprint &current) {
            const auto cached = m_cache.constFind(key);
            if (current && cached != m_cache.constEnd() && cached->indexFingerprint == current->first &&
                cached->referencesStamp == current->second) {
                deliver(result(root, *cached));
                return;
            }
            read();
        });
    });
    return future;
}

void GitStatusStore::snapshot(const QString &root, GitComparisonTarget target, SnapshotCallback done)
{
    const Key key{pathKey(root), target};
    const auto running = m_inFlight.find(key);
    if (running != m_inFlight.end()) {
        running->push_back(std::move(done));
        return;
    }
    m_inFlight.insert(key, {std::move(done)});
    const qint64 generation = ++m_generation;

    std::shared_ptr<const GitStatusReading> reader = m_reader;
    const auto read = withBlockingWork(WorkPriority::utility, [reader, root, target] {
        return failedIfThrown([&] { return reader->status(root, target); }, std::optional<GitStatusSnapshot>());
    });
    continueOnMainThread(read, this, [this, key, generation](std::optional<GitStatusSnapshot> snapshot) {
        const std::vector<SnapshotCallback> waiting = m_inFlight.take(key);
        // Everyone gets what the first caller gets: the fresh snapshot,
        // or the last good one when the repository could not be read.
        if (snapshot) {
            // Files read alone after this read started are newer than what
            // it saw of them, as long as the index is the same.
            std::vector<LaidUpdate> &laid = m_laidUpdates[key];
            std::sort(laid.begin(), laid.end(),
                      [](const LaidUpdate &a, const LaidUpdate &b) { return a.generation < b.generation; });
            std::erase_if(laid, [&](const LaidUpdate &laidUpdate) {
                return laidUpdate.generation < generation ||
                       laidUpdate.update.indexFingerprint != snapshot->indexFingerprint ||
                       !laidUpdate.update.applyTo(*snapshot);
            });
            if (laid.empty())
                m_laidUpdates.remove(key);
            m_wholePublished.insert(key, generation);
            m_cache.insert(key, *snapshot);
            emit cacheChanged();
        } else if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
            snapshot = *cached;
        }
        for (const SnapshotCallback &callback : waiting)
            callback(snapshot);
    });
}

void GitStatusStore::resolveRoot(const QString &directoryPath, std::function<void(const std::optional<QString> &)> done)
{
    RootResolver resolve = m_resolveRepositoryRoot;
    const auto found = withBlockingWork(WorkPriority::utility, [resolve, directoryPath] {
        return failedIfThrown([&] { return resolve(directoryPath); }, std::optional<QString>());
    });
    continueOnMainThread(found, this, std::move(done));
}

QFuture<GitStatusResult> GitStatusStore::filesChanged(const QString &directoryPath, GitComparisonTarget target,
                                                      const QStringList &filePaths)
{
    auto [future, deliver] = promisedResult();
    resolveRoot(directoryPath, [this, target, filePaths, deliver](const std::optional<QString> &root) {
        if (!root) {
            deliver(GitStatusResult::empty());
            return;
        }
        readFilesAlone(*root, target, filePaths, deliver);
    });
    return future;
}

void GitStatusStore::readFilesAlone(const QString &root, GitComparisonTarget target, const QStringList &filePaths,
                                    std::function<void(const GitStatusResult &)> deliver)
{
    const Key key{pathKey(root), target};
    const auto readWhole = [this, root, target, deliver] {
        snapshot(root, target, [root, deliver](const std::optional<GitStatusSnapshot> &snapshot) {
            deliver(result(root, snapshot));
        });
    };
    if (filePaths.isEmpty() || filePaths.size() > kMostFilesReadAlone || !m_cache.contains(key)) {
        readWhole();
        return;
    }
    const qint64 generation = ++m_generation;
    std::shared_ptr<const GitStatusReading> reader = m_reader;
    // HEAD and the base as they stand once the files are read: a move since
    // the whole read leaves its staged and branch sides stale, which only a
    // whole read mends.
    using Update = std::pair<std::optional<GitWorktreeUpdate>, QByteArray>;
    const QStringList referenceFiles = m_cache.value(key).referenceFiles;
    const auto read = withBlockingWork(WorkPriority::utility, [reader, root, filePaths, referenceFiles] {
        return failedIfThrown(
            [&] { return Update(reader->worktreeUpdate(root, filePaths), gitFilesStamp(referenceFiles)); }, Update());
    });
    continueOnMainThread(read, this, [this, key, root, generation, deliver, readWhole](const Update &read) {
        const std::optional<GitWorktreeUpdate> &update = read.first;
        const auto cached = m_cache.find(key);
        if (!update || cached == m_cache.end() || update->indexFingerprint != cached->indexFingerprint ||
            read.second != cached->referencesStamp) {
            readWhole();
            return;
        }
        // A whole read that started later is in already: it saw the
        // files as they are now or later.
        if (m_wholePublished.value(key) > generation) {
            deliver(result(root, *cached));
            return;
        }
        // Nor does a file go back to what an earlier read of it saw.
        GitWorktreeUpdate newest = *update;
        for (const LaidUpdate &laid : m_laidUpdates.value(key)) {
            if (laid.generation > generation) {
                for (auto it = laid.update.files.constBegin(); it != laid.update.files.constEnd(); ++it)
                    newest.files.remove(it.key());
            }
        }
        if (!newest.applyTo(*cached)) {
            readWhole();
            return;
        }
        m_laidUpdates[key].push_back({generation, *update});
        emit cacheChanged();
        deliver(result(root, *cached));
    });
}

GitIndexWatch::GitIndexWatch(FileWatcherFactory makeWatcher, QObject *parent)
    : QObject(parent), m_makeWatcher(std::move(makeWatcher))
{}

void GitIndexWatch::update(const std::optional<QString> &indexPath, const QStringList &referenceFiles)
{
    if (!indexPath) {
        stop();
        return;
    }
    const QString path = pathKey(*indexPath);
    if (m_watchedPath == path && m_watchedReferences == referenceFiles)
        return;
    stop();
    m_watchedPath = path;
    m_watchedReferences = referenceFiles;
    // A report already on its way may arrive after the watch is gone.
    const auto changed = [self = QPointer<GitIndexWatch>(this)] {
        if (self)
            emit self->indexChanged();
    };
    m_watchers.push_back(m_makeWatcher(*indexPath, changed));
    for (const QString &file : referenceFiles)
        m_watchers.push_back(m_makeWatcher(file, changed));
}

void GitIndexWatch::stop()
{
    for (const std::unique_ptr<FileWatching> &watcher : m_watchers) {
        if (watcher)
            watcher->stop();
    }
    m_watchers.clear();
    m_watchedPath.reset();
    m_watchedReferences.clear();
}

} // namespace tandro
