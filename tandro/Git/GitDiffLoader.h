#pragma once

#include "tandro/Git/GitDiffReader.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>

#include <vector>

#include <functional>
#include <memory>

namespace tandro {

// The main-thread front of file diffs: requests for the same file and target
// made in one turn of the main loop share one computation, computations for
// one key run one after another, and the libgit2 work runs on the utility
// pool.
class GitDiffLoader final : public QObject {
    Q_OBJECT
public:
    // Called off the main thread: the repository root of a file, or none.
    using RootResolver = std::function<std::optional<QString>(const QString &filePath)>;

    explicit GitDiffLoader(std::shared_ptr<const GitDiffReading> reader, QObject *parent = nullptr);

    QFuture<std::optional<GitFileDiff>> diff(const QString &filePath, GitComparisonTarget target,
                                             RootResolver resolveRoot);

    // Batches being computed (for tests).
    qsizetype pendingBatchCount() const { return m_batches.size(); }

private:
    struct Key {
        QString path;
        GitComparisonTarget target;
        friend bool operator==(const Key &, const Key &) = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.path, key.target); }
    // One computation and everyone waiting for it. A QFuture takes a single
    // continuation, so each caller gets a future of its own, fed from here.
    struct Batch {
        bool isAcceptingRequests = true;
        int generation = 0;
        bool finished = false;
        std::vector<std::shared_ptr<QPromise<std::optional<GitFileDiff>>>> waiters;
        std::vector<std::function<void()>> whenFinished;
    };

    std::shared_ptr<const GitDiffReading> m_reader;
    QHash<Key, std::shared_ptr<Batch>> m_batches;
    int m_nextGeneration = 0;
};

} // namespace tandro
