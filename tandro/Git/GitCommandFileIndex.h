#pragma once

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "tandro/Git/GitRepository.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace tandro {

// One lock per key, created while someone holds or waits for it, so that one
// expensive piece of work per key runs at a time.
class KeyedLock {
public:
    std::shared_ptr<std::mutex> acquire(const QString &key);
    void release(const QString &key, const std::shared_ptr<std::mutex> &lock);
    qsizetype size() const;

private:
    struct Entry {
        std::shared_ptr<std::mutex> lock;
        int users = 0;
    };
    mutable std::mutex m_registryLock; // guards m_entries
    QHash<QString, Entry> m_entries;
};

// The application's git file index: repository roots per folder and the
// tracked files of the four most recently used repositories. Shared by every
// window and called from many threads.
class GitCommandFileIndex final : public GitFileIndexing, public std::enable_shared_from_this<GitCommandFileIndex> {
public:
    explicit GitCommandFileIndex(std::shared_ptr<const GitRepositoryReading> repository);

    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &filePath) override;
    std::optional<QString> repositoryRoot(const QString &filePath) override;
    GitRootLookup repositoryRootLookup(const QString &filePath) override;
    void warm(const QString &filePath) override;

    static constexpr int maximumIndexes = 4;

private:
    struct RootEntry {
        GitRootLookup lookup;
        // Whether a .git entry existed in the folder and each of its
        // ancestors when the lookup was made; a change means a repository
        // was created, moved or deleted and the answer is stale.
        QList<bool> gitMarkers;
    };
    struct IndexEntry {
        std::optional<QDateTime> fingerprint;
        std::shared_ptr<const SuffixPathIndex> index;
    };

    std::optional<GitRootLookup> cachedLookup(const QString &folderKey);
    void touch(const QString &rootKey); // call with m_stateLock held

    std::shared_ptr<const GitRepositoryReading> m_repository;
    std::mutex m_stateLock; // guards m_rootByDir, m_entryByRoot, m_rootsByRecency only
    KeyedLock m_dirLocks;
    KeyedLock m_rootLocks;
    QHash<QString, RootEntry> m_rootByDir;
    QHash<QString, IndexEntry> m_entryByRoot;
    QStringList m_rootsByRecency;
};

} // namespace tandro
