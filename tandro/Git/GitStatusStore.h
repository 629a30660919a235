#pragma once

#include "tandro/FileWatching/FileWatching.h"
#include "tandro/Git/GitStatusReader.h"

#include <QFuture>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace tandro {

struct GitStatusResult {
    QHash<QString, GitFileStatus> statuses;
    std::optional<QString> indexURL;
    std::optional<QString> repositoryRoot; // as the root lookup gave it; none only when empty
    QSet<QString> indeterminateRoots;
    std::optional<GitComparisonResolution> comparison;
    // The files HEAD and the comparison base are read from, to be watched
    // with the index.
    QStringList referenceFiles;

    static GitStatusResult empty() { return {}; }
    friend bool operator==(const GitStatusResult &, const GitStatusResult &) = default;
};

enum class GitStatusRefreshPolicy : int { always = 0, onlyIfIndexChanged = 1 };

// The application's one cache of git status, shared by all windows and used
// on the main thread. Reads for one repository and target are joined; a read
// that fails keeps the last good snapshot.
class GitStatusStore final : public QObject {
    Q_OBJECT
public:
    // Blocking, called off the main thread: the repository root of a folder.
    using RootResolver = std::function<std::optional<QString>(const QString &directoryPath)>;

    explicit GitStatusStore(std::shared_ptr<const GitStatusReading> reader, RootResolver resolveRepositoryRoot = {},
                            QObject *parent = nullptr);

    // Never fails; the empty result when the folder is in no repository.
    QFuture<GitStatusResult> statuses(const QString &directoryPath, GitComparisonTarget target,
                                      GitStatusRefreshPolicy policy);

    // Files of the repository that holds `directoryPath` changed on disk
    // (absolute paths, as a file watcher tells them). Their working tree's
    // side is read again at once and laid over the cached snapshot, which is
    // published. Files that cannot be read alone (nothing cached yet, more
    // than a few, a folder, a changed index) get a whole read instead.
    // Callers follow with a whole read (`always`) as the safety net: it
    // corrects what a read of single files cannot see, and what it read of
    // them before the quick read started is laid over again. Never fails.
    QFuture<GitStatusResult> filesChanged(const QString &directoryPath, GitComparisonTarget target,
                                          const QStringList &filePaths);
    // More changed files than this at once are read whole.
    static constexpr qsizetype kMostFilesReadAlone = 16;

    qsizetype cachedSnapshotCount() const { return m_cache.size(); }
    // Requests waiting for a running read, all keys together.
    qsizetype waitingForReads() const
    {
        qsizetype count = 0;
        for (const auto &waiting : m_inFlight)
            count += qsizetype(waiting.size());
        return count;
    }

signals:
    void cacheChanged();

private:
    struct Key {
        QString root;
        GitComparisonTarget target;
        friend bool operator==(const Key &, const Key &) = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.root, key.target); }

    using SnapshotCallback = std::function<void(const std::optional<GitStatusSnapshot> &)>;
    void snapshot(const QString &root, GitComparisonTarget target, SnapshotCallback done);
    static GitStatusResult result(const QString &root, const std::optional<GitStatusSnapshot> &snapshot);
    void resolveRoot(const QString &directoryPath, std::function<void(const std::optional<QString> &)> done);
    void readFilesAlone(const QString &root, GitComparisonTarget target, const QStringList &filePaths,
                        std::function<void(const GitStatusResult &)> deliver);

    // A quick read's files, kept to be laid again over a whole read that
    // started before it.
    struct LaidUpdate {
        qint64 generation = 0;
        GitWorktreeUpdate update;
    };

    std::shared_ptr<const GitStatusReading> m_reader;
    RootResolver m_resolveRepositoryRoot;
    QHash<Key, GitStatusSnapshot> m_cache;
    // Everyone waiting for the read running for a key.
    QHash<Key, std::vector<SnapshotCallback>> m_inFlight;
    // Every read, whole or of a few files, takes the next number when it
    // starts: what a key's cache shows of a file is never older than what
    // it showed before.
    qint64 m_generation = 0;
    QHash<Key, qint64> m_wholePublished; // the whole read in the key's cache
    QHash<Key, std::vector<LaidUpdate>> m_laidUpdates;
};

// Watches the index file named by the last status result, with the files
// HEAD and the comparison base are read from, and tells on the main thread
// when any of them changes.
class GitIndexWatch : public QObject {
    Q_OBJECT
public:
    explicit GitIndexWatch(FileWatcherFactory makeWatcher, QObject *parent = nullptr);

    void update(const std::optional<QString> &indexPath, const QStringList &referenceFiles = {});
    void stop();
    std::optional<QString> watchedPath() const { return m_watchedPath; }

signals:
    void indexChanged();

private:
    FileWatcherFactory m_makeWatcher;
    std::vector<std::unique_ptr<FileWatching>> m_watchers;
    std::optional<QString> m_watchedPath;
    QStringList m_watchedReferences;
};

} // namespace tandro
