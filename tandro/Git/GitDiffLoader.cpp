/*
 * Hands each caller its own future and feeds them from shared batches. A request joins the batch
 * m_batches holds for its key while that batch is open, or puts a new one in its place and queues
 * its first step on the event loop. That step closes the batch, then computes on the utility pool
 * or waits behind the batch it replaced. The outcome comes back to the main thread, which answers
 * the waiters and starts whatever was chained. Batch state has no lock, so diff() belongs on the
 * main thread.
 */
#include "tandro/Git/GitDiffLoader.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace tandro {

GitDiffLoader::GitDiffLoader(std::shared_ptr<const GitDiffReading> reader, QObject *parent)
    : QObject(parent), m_reader(std::move(reader))
{}

QFuture<std::optional<GitFileDiff>> GitDiffLoader::diff(const QString &filePath, GitComparisonTarget target,
                                                        RootResolver resolveRoot)
{
    auto promise = std::make_shared<QPromise<std::optional<GitFileDiff>>>();
    promise->start();
    QFuture<std::optional<GitFileDiff>> future = promise->future();

    const Key key{pathKey(filePath), target};
    std::shared_ptr<Batch> previous = m_batches.value(key);
    if (previous && previous->isAcceptingRequests) {
        previous->waiters.push_back(promise);
        return future;
    }

    auto batch = std::make_shared<Batch>();
    batch->generation = m_nextGeneration++;
    batch->waiters.push_back(promise);
    // This may push out a closed batch that is still computing; the `previous` captured by the
    // queued step keeps that one alive.
    m_batches.insert(key, batch);

    // The steps run with the application as context so that they finish and
    // deliver even when the loader is released; only the bookkeeping needs
    // the loader.
    QObject *context = QCoreApplication::instance();
    QPointer<GitDiffLoader> self(this);
    std::shared_ptr<const GitDiffReading> reader = m_reader;
    const auto finish = [self, key, batch](const std::optional<GitFileDiff> &outcome) {
        if (self) {
            const auto it = self->m_batches.constFind(key);
            // A newer batch may have taken the key meanwhile. Removing it here would let a later
            // request start beside it instead of after it.
            if (it != self->m_batches.constEnd() && *it == batch)
                self->m_batches.remove(key);
        }
        batch->finished = true;
        for (const auto &waiter : batch->waiters) {
            waiter->addResult(outcome);
            waiter->finish();
        }
        batch->waiters.clear();
        // With three batches A, B and C on one key, B's compute waits in A's list and C's in B's,
        // so each finish starts just its successor.
        const auto next = std::move(batch->whenFinished);
        for (const auto &run : next)
            run();
    };
    const auto compute = [reader, filePath, target, resolveRoot, finish, context]() {
        const auto diffing = withBlockingWork(WorkPriority::utility,
                                              [reader, filePath, target, resolveRoot]() -> std::optional<GitFileDiff> {
                                                  // A failed read is no diff: the batch's waiters are answered all the
                                                  // same.
                                                  try {
                                                      const auto root = resolveRoot(filePath);
                                                      if (!root)
                                                          return std::nullopt;
                                                      return reader->diff(filePath, *root, target);
                                                  } catch (...) {
                                                      return std::nullopt;
                                                  }
                                              });
        continueOnMainThread(diffing, context,
                             [finish](const std::optional<GitFileDiff> &outcome) { finish(outcome); });
    };
    // The zero timer fires only once control is back in the event loop, which gives calls made in
    // the same turn time to join.
    QTimer::singleShot(0, context, [batch, previous, compute]() {
        // Requests join a batch only until its first step runs.
        batch->isAcceptingRequests = false;
        if (previous && !previous->finished) {
            // One computation per key at a time, results in request order.
            previous->whenFinished.push_back(compute);
            return;
        }
        compute();
    });
    return future;
}

} // namespace tandro
