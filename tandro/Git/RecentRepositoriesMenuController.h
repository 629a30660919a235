#pragma once

#include "tandro/Git/GitRepository.h"
#include "tandro/Git/RecentRepositoriesStore.h"

#include <QMenu>
#include <QMetaType>
#include <QObject>

#include <vector>

namespace tandro {

// What the recent-repositories menu asks of the application.
class RecentRepositoriesMenuHost {
public:
    virtual ~RecentRepositoriesMenuHost() = default;
    // Newest first.
    virtual QList<RecentRepositoryEntry> recentRepositories() const = 0;
    // A main repository's worktrees as last read, the main one first; none
    // when they are not known.
    virtual std::vector<GitWorktree> worktrees(const QString &mainRoot) const = 0;
    virtual void openRecentRepository(const RecentRepositoryEntry &entry) = 0;
    virtual void clearRecentRepositories() = 0;
};

// Fills the recent-repositories menu each time it opens: repositories newest
// first, the worktrees of a repository that has several gathered in a
// submenu under the main repository's name, then "Clear Menu". Main thread
// only.
class RecentRepositoriesMenuController : public QObject {
    Q_OBJECT
public:
    // `host` outlives the controller.
    explicit RecentRepositoriesMenuController(RecentRepositoriesMenuHost *host, QObject *parent = nullptr);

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

    RecentRepositoriesMenuHost *m_host;
};

} // namespace tandro

Q_DECLARE_METATYPE(tandro::RecentRepositoryEntry)
