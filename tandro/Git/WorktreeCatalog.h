#pragma once

#include "tandro/Git/GitRepository.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tandro {

// The worktrees of main repositories, read off the main thread and kept for
// the life of the application (entries are replaced, never removed). Main
// thread only.
class WorktreeCatalog : public QObject {
    Q_OBJECT
public:
    using Resolver = std::function<std::vector<GitWorktree>(const QString &mainRoot)>;

    // Without a resolver, worktrees are read with a GitRepository.
    explicit WorktreeCatalog(Resolver resolver = {}, QObject *parent = nullptr);

    QFuture<void> refresh(const QStringList &mainRoots);
    // Main root (symlinks resolved) -> its worktrees, the main one first.
    const QHash<QString, std::vector<GitWorktree>> &cache() const { return m_cache; }
    // `mainRoot` is a key (as the recent list stores it); it is not
    // resolved. Empty when the root is not cached.
    std::vector<GitWorktree> worktrees(const QString &mainRoot) const;

private:
    Resolver m_resolver;
    QHash<QString, std::vector<GitWorktree>> m_cache;
};

} // namespace tandro
