#pragma once

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "tandro/FileWatching/FileWatching.h"
#include "tandro/Git/GitStatusStore.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarHost.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <memory>

namespace tandro {

// Which repository holds a sidebar's folder, and whether the sidebar says
// that it is read only in part.
struct SidebarRootLookup {
    SidebarRootLookup(GitRootLookup lookup = GitRootLookup::noRepository(), bool workingTreeOnly = false)
        : lookup(std::move(lookup)), workingTreeOnly(workingTreeOnly)
    {}
    GitRootLookup lookup;
    // Its objects cannot be read (a SHA-256 repository): its working tree
    // is told, its staged changes and diffs are not.
    bool workingTreeOnly = false;
    friend bool operator==(const SidebarRootLookup &, const SidebarRootLookup &) = default;
};

// How a sidebar reaches git. Both start on the main thread and return futures
// that finish on it.
class SidebarGitReading {
public:
    virtual ~SidebarGitReading() = default;
    virtual QFuture<SidebarRootLookup> repositoryRootLookup(const QString &directory) = 0;
    virtual QFuture<GitStatusResult> statuses(const QString &directory, GitComparisonTarget target,
                                              GitStatusRefreshPolicy policy) = 0;
    // After files changed on disk: their status read alone where it can be.
    virtual QFuture<GitStatusResult> filesChanged(const QString &directory, GitComparisonTarget target,
                                                  const QStringList &filePaths)
    {
        Q_UNUSED(filePaths);
        return statuses(directory, target, GitStatusRefreshPolicy::always);
    }
};

// Forwards to the application's git file index and shared status store.
class SidebarGitReader final : public SidebarGitReading {
public:
    SidebarGitReader(std::shared_ptr<GitFileIndexing> fileIndex, QPointer<GitStatusStore> statusStore);

    QFuture<SidebarRootLookup> repositoryRootLookup(const QString &directory) override;
    // Each caller gets a future of its own, so cancelling one detaches only
    // that caller; the store's joined read goes on for the others.
    QFuture<GitStatusResult> statuses(const QString &directory, GitComparisonTarget target,
                                      GitStatusRefreshPolicy policy) override;
    QFuture<GitStatusResult> filesChanged(const QString &directory, GitComparisonTarget target,
                                          const QStringList &filePaths) override;

private:
    std::shared_ptr<GitFileIndexing> m_fileIndex;
    QPointer<GitStatusStore> m_statusStore;
};

// Reads the git status of a sidebar's folder for its window's comparison
// target, applies it only while it is still wanted, and re-reads when the
// repository's index file changes. Main thread only.
class SidebarGitStatusCoordinator final : public QObject {
    Q_OBJECT
public:
    struct StatusRequest {
        QString directory;
        GitComparisonTarget target = GitComparisonTarget::parentBranch;
        qint64 sequence = 0;
        QFuture<GitStatusResult> task;
    };

    SidebarGitStatusCoordinator(FileListModel *model, std::shared_ptr<SidebarGitReading> git,
                                FileWatcherFactory makeGitIndexWatcher, QObject *parent = nullptr);

    void setHost(WeakInterface<SidebarNavigatorHost> host) { m_host = std::move(host); }

    StatusRequest beginRequest(const QString &directory, GitStatusRefreshPolicy policy);
    void applyWhenReady(const StatusRequest &request);
    void apply(const GitStatusResult &result, const StatusRequest &request);
    void refresh(GitStatusRefreshPolicy policy);
    // Files changed on disk: their badges at once from a read of just them,
    // then, after the watchers' quiet period and unless another request
    // came meanwhile, a whole read (`always`) that corrects anything else.
    void refreshFiles(const QStringList &filePaths);
    void cancelPending();

    qint64 sequence() const { return m_sequence; }

private:
    GitComparisonTarget currentTarget() const;
    GitIndexWatch &indexWatch();

    QPointer<FileListModel> m_model;
    std::shared_ptr<SidebarGitReading> m_git;
    FileWatcherFactory m_makeGitIndexWatcher;
    std::unique_ptr<GitIndexWatch> m_indexWatch;
    qint64 m_sequence = 0;
    QFuture<GitStatusResult> m_pendingRead;
    WeakInterface<SidebarNavigatorHost> m_host;
};

// Finds the repository that holds the sidebar's folder, for the header's chip
// and the copied relative paths. Main thread only.
class SidebarBaseDirectoryResolver final : public QObject {
    Q_OBJECT
public:
    SidebarBaseDirectoryResolver(FileListModel *model, std::shared_ptr<SidebarGitReading> git,
                                 QObject *parent = nullptr);

    void setHost(WeakInterface<SidebarNavigatorHost> host) { m_host = std::move(host); }
    void refresh();
    void cancelPending();

private:
    QPointer<FileListModel> m_model;
    std::shared_ptr<SidebarGitReading> m_git;
    qint64 m_generation = 0;
    QFuture<SidebarRootLookup> m_pendingLookup;
    WeakInterface<SidebarNavigatorHost> m_host;
};

} // namespace tandro
