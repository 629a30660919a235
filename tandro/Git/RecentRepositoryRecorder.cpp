/*
 * Looks up a document's repository on a worker, then returns to the main thread to hand the result
 * to the window and the store. The document path travels with the lookup, so a late result can be
 * matched against what the window shows by then. The root set on the window is also what saving
 * its tab group goes by: without one, nothing is stored.
 */
#include "tandro/Git/RecentRepositoryRecorder.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"

#include <QPointer>

namespace tandro {

RecentRepositoryRecorder::RecentRepositoryRecorder(RecentRepositoriesStore &store,
                                                   std::shared_ptr<GitFileIndexing> gitFileIndex,
                                                   ResolveIdentity resolveIdentity, QObject *parent)
    : QObject(parent), m_store(store), m_gitFileIndex(std::move(gitFileIndex)),
      m_resolveIdentity(std::move(resolveIdentity))
{}

QFuture<void> RecentRepositoryRecorder::recordIfNeeded(const QString &documentPath, RecordedWindow &window)
{
    if (window.isSlideWindow())
        return QtFuture::makeReadyFuture();
    struct Found {
        QString root;
        RepositoryIdentity identity;
    };
    // The work captures copies of these two instead of this, so it does not rely on the recorder
    // outliving it.
    const std::shared_ptr<GitFileIndexing> index = m_gitFileIndex;
    const ResolveIdentity resolveIdentity = m_resolveIdentity;
    // The raw pointer cannot tell whether the window still exists; the QPointer turns null once
    // its object is destroyed, and then null is passed on instead.
    QPointer<QObject> windowObject = window.windowObject();
    RecordedWindow *windowPointer = &window;
    const auto finding =
        withBlockingWork(WorkPriority::utility, [index, resolveIdentity, documentPath]() -> std::optional<Found> {
            const std::optional<QString> root = index->repositoryRoot(documentPath);
            if (!root)
                return std::nullopt;
            return Found{*root, resolveIdentity(*root)};
        });
    return continueOnMainThread(
        finding, this, [this, windowObject, windowPointer, documentPath](const std::optional<Found> &found) {
            if (!found)
                return;
            apply(found->root, found->identity, windowObject ? windowPointer : nullptr, documentPath);
        });
}

void RecentRepositoryRecorder::apply(const QString &root, const RepositoryIdentity &identity, RecordedWindow *window,
                                     const QString &documentPath)
{
    if (!window)
        return;
    // A lookup started for a.md may finish while the window shows b.md, which must not be given
    // a.md's root.
    const std::optional<QString> current = window->currentDocumentPath();
    if (!current || pathKey(*current) != pathKey(documentPath))
        return;
    window->setRepositoryRoot(root);
    // A main root equal to the root means an ordinary repository, recorded without one;
    // /app-feature with main root /app is recorded with /app.
    const bool isLinkedWorktree = pathKey(identity.mainRoot) != pathKey(root);
    m_store.record(root, identity.label, isLinkedWorktree ? std::optional<QString>(identity.mainRoot) : std::nullopt);
    emit repositoryRecorded(identity.mainRoot);
}

void RecentRepositoryRecorder::recordTabGroup(RecordedWindow &window, bool force)
{
    const std::optional<QString> root = window.repositoryRoot();
    if (!root)
        return;
    const std::optional<SessionTabGroup> group = window.tabGroup();
    if (!group)
        return;
    m_store.updateLastTabGroup(*root, *group, force);
}

} // namespace tandro
