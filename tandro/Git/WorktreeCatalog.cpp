/*
 * Reads the worktrees of main repositories away from the main thread and hands the finished table
 * to a cache. A refresh runs the resolver on each root in turn, rewrites the root and its worktree
 * paths as path keys, and merges the results only when all roots are done. Until then a lookup
 * answers from the earlier entries.
 */
#include "tandro/Git/WorktreeCatalog.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"

namespace tandro {

WorktreeCatalog::WorktreeCatalog(Resolver resolver, QObject *parent) : QObject(parent), m_resolver(std::move(resolver))
{
    if (!m_resolver) {
        m_resolver = [](const QString &root) {
            return GitRepository(std::make_shared<DefaultFileReader>()).worktrees(root);
        };
    }
}

QFuture<void> WorktreeCatalog::refresh(const QStringList &mainRoots)
{
    if (mainRoots.isEmpty())
        return QtFuture::makeReadyFuture();
    // Copied, so the work holds its own resolver and roots and reads nothing of this object while
    // it runs.
    const Resolver resolver = m_resolver;
    const auto resolving = withBlockingWork(WorkPriority::utility, [resolver, mainRoots] {
        // Keyed here, off the main thread: the menu that reads them asks the
        // disk nothing.
        QHash<QString, std::vector<GitWorktree>> found;
        for (const QString &root : mainRoots) {
            std::vector<GitWorktree> worktrees = resolver(root);
            for (GitWorktree &worktree : worktrees)
                worktree.root = rememberPathKey(worktree.root);
            // A root without worktrees is stored too, so its empty list replaces an older one in
            // the cache.
            found.insert(rememberPathKey(root), std::move(worktrees));
        }
        return found;
    });
    return continueOnMainThread(resolving, this, [this](const QHash<QString, std::vector<GitWorktree>> &found) {
        for (auto it = found.begin(); it != found.end(); ++it)
            m_cache.insert(it.key(), it.value());
    });
}

std::vector<GitWorktree> WorktreeCatalog::worktrees(const QString &mainRoot) const
{
    // Asked with a stored key: folded, never resolved (its mount may hang).
    return m_cache.value(nativeBackedFileURL(mainRoot));
}

} // namespace tandro
