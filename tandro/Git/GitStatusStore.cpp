#include "tandro/Git/GitStatusStore.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"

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
    }
    return result;
}

QFuture<GitStatusResult> GitStatusStore::statuses(const QString &directoryPath, GitComparisonTarget target,
                                                  GitStatusRefreshPolicy policy)
{
    auto promise = std::make_shared<QPromise<GitStatusResult>>();
    promise->start();
    QFuture<GitStatusResult> future = promise->future();
    const auto deliver = [promise](const GitStatusResult &value) {
        promise->addResult(value);
        promise->finish();
    };

    RootResolver resolve = m_resolveRepositoryRoot;
    const auto found = withBlockingWork(WorkPriority::utility, [resolve, directoryPath] {
        return failedIfThrown([&] { return resolve(directoryPath); }, std::optional<QString>());
    });
    continueOnMainThread(found, this, [this, target, policy, deliver](const std::optional<QString> &root) {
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
        // the cache current.
        using Fingerprint = std::optional<std::optional<QDateTime>>;
        const auto fingerprint = withBlockingWork(WorkPriority::utility, [reader, root = *root] {
            return failedIfThrown([&] { return Fingerprint(reader->indexFingerprint(root)); }, Fingerprint());
        });
        continueOnMainThread(fingerprint, this, [this, key, root = *root, read, deliver](const Fingerprint &current) {
            const auto cached = m_cache.constFind(key);
            if (current && cached != m_cache.constEnd() && cached->indexFingerprint == *current) {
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

    std::shared_ptr<const GitStatusReading> reader = m_reader;
    const auto read = withBlockingWork(WorkPriority::utility, [reader, root, target] {
        return failedIfThrown([&] { return reader->status(root, target); }, std::optional<GitStatusSnapshot>());
    });
    continueOnMainThread(read, this, [this, key](std::optional<GitStatusSnapshot> snapshot) {
        const std::vector<SnapshotCallback> waiting = m_inFlight.take(key);
        // Everyone gets what the first caller gets: the fresh snapshot,
        // or the last good one when the repository could not be read.
        if (snapshot) {
            m_cache.insert(key, *snapshot);
            emit cacheChanged();
        } else if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
            snapshot = *cached;
        }
        for (const SnapshotCallback &callback : waiting)
            callback(snapshot);
    });
}

GitIndexWatch::GitIndexWatch(FileWatcherFactory makeWatcher, std::function<void()> onChange)
    : m_makeWatcher(std::move(makeWatcher)), m_onChange(std::move(onChange))
{}

void GitIndexWatch::update(const std::optional<QString> &indexPath)
{
    if (!indexPath) {
        stop();
        return;
    }
    const QString path = pathKey(*indexPath);
    if (m_watchedPath == path)
        return;
    if (m_watcher)
        m_watcher->stop();
    m_watcher.reset();
    m_watchedPath = path;
    m_watcher = m_makeWatcher(*indexPath, m_onChange);
}

void GitIndexWatch::stop()
{
    if (m_watcher)
        m_watcher->stop();
    m_watcher.reset();
    m_watchedPath.reset();
}

} // namespace tandro
