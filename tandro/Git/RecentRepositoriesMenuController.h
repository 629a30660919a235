#pragma once

#include "tandro/Git/GitRepository.h"
#include "tandro/Git/RecentRepositoriesStore.h"

#include <QMenu>
#include <QMetaType>
#include <QObject>

#include <functional>
#include <vector>

namespace tandro {

// Fills the recent-repositories menu each time it opens: repositories newest
// first, the worktrees of a repository that has several gathered in a
// submenu under the main repository's name, then "Clear Menu". Main thread
// only.
class RecentRepositoriesMenuController : public QObject {
    Q_OBJECT
public:
    using Entries = std::function<QList<RecentRepositoryEntry>()>;
    using Worktrees = std::function<std::vector<GitWorktree>(const QString &mainRoot)>;
    using OpenHandler = std::function<void(const RecentRepositoryEntry &)>;
    using ClearHandler = std::function<void()>;

    RecentRepositoriesMenuController(Entries entries, Worktrees worktrees, OpenHandler openHandler,
                                     ClearHandler clearHandler, QObject *parent = nullptr);

    // Rebuilds `menu` whenever it is about to open.
    void attach(QMenu *menu);
    void menuNeedsUpdate(QMenu *menu);
    // The action of every repository item: opens the entry it carries.
    void openRecentRepository(QAction *item);
    void clearRecentRepositories();

private:
    struct RepositoryGroup {
        QString mainRoot;
        QList<RecentRepositoryEntry> entries;
    };
    static QList<RepositoryGroup> groups(const QList<RecentRepositoryEntry> &entries);
    void addItems(const RepositoryGroup &group, QMenu *menu, const QIcon &icon);
    QAction *openItem(QMenu *menu, const QString &title, const RecentRepositoryEntry &entry, const QIcon &icon);

    Entries m_entries;
    Worktrees m_worktrees;
    OpenHandler m_openHandler;
    ClearHandler m_clearHandler;
};

} // namespace tandro

Q_DECLARE_METATYPE(tandro::RecentRepositoryEntry)
