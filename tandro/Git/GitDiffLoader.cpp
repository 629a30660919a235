#include "tandro/Git/GitDiffLoader.h"

#include "TandroKit/BlockingWork.h"
#include "TandroKit/PathKey.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace tandro {

GitDiffLoader::GitDiffLoader(std::shared_ptr<const GitDiffReading> reader, QObject *parent)
    : QObject(parent), m_reader(std::move(reader))
{}

QFuture<std::optional<GitFileDiff>> GitDiffLoader::diff(const QString &filePath, GitComparisonTarget target,
                                                        RootResolver resolveRoot)
{
    const Key key{pathKey(filePath), target};
    const auto existing = m_batches.constFind(key);
    if (existing != m_batches.constEnd() && existing->isAcceptingRequests)
        return existing->task;

    const int generation = m_nextGeneration++;
    std::optional<QFuture<std::optional<GitFileDiff>>> previous;
    if (existing != m_batches.constEnd())
        previous = existing->task;

    auto promise = std::make_shared<QPromise<std::optional<GitFileDiff>>>();
    promise->start();
    QFuture<std::optional<GitFileDiff>> task = promise->future();
    m_batches.insert(key, Batch{true, generation, task});

    // The steps run with the application as context so that they finish and
    // deliver even when the loader is released; only the bookkeeping needs
    // the loader.
    QObject *context = QCoreApplication::instance();
    QPointer<GitDiffLoader> self(this);
    std::shared_ptr<const GitDiffReading> reader = m_reader;
    auto compute = [self, key, generation, promise, reader, filePath, target, resolveRoot, context]() {
        withBlockingWork(WorkPriority::utility,
                         [reader, filePath, target, resolveRoot]() -> std::optional<GitFileDiff> {
                             const auto root = resolveRoot(filePath);
                             if (!root)
                                 return std::nullopt;
                             return reader->diff(filePath, *root, target);
                         })
            .then(context,
                  [self, key, generation, promise](std::optional<GitFileDiff> outcome) {
                      if (self) {
                          const auto it = self->m_batches.constFind(key);
                          if (it != self->m_batches.constEnd() && it->generation == generation)
                              self->m_batches.remove(key);
                      }
                      promise->addResult(outcome);
                      promise->finish();
                  })
            .onFailed(context, [self, key, generation, promise]() {
                if (self) {
                    const auto it = self->m_batches.constFind(key);
                    if (it != self->m_batches.constEnd() && it->generation == generation)
                        self->m_batches.remove(key);
                }
                promise->addResult(std::nullopt);
                promise->finish();
            });
    };
    QTimer::singleShot(0, context, [self, key, generation, previous, compute, context]() {
        if (self) {
            auto it = self->m_batches.find(key);
            if (it != self->m_batches.end() && it->generation == generation)
                it->isAcceptingRequests = false;
        }
        if (previous && !previous->isFinished()) {
            // One computation per key at a time, results in request order.
            QFuture<std::optional<GitFileDiff>> earlier = *previous;
            earlier.then(context, [compute](std::optional<GitFileDiff>) { compute(); })
                .onCanceled(context, [compute]() { compute(); });
            return;
        }
        compute();
    });
    return task;
}

} // namespace tandro
