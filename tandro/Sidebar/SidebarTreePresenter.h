#pragma once

#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarExpansion.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace tandro {

using ChildrenLister =
    std::function<QFuture<std::optional<std::vector<FileListEntry>>>(const QString &, SortOrder, bool)>;

// Puts every listing of a sidebar's folder into its model, in both layouts;
// in the tree it also loads expanded folders' children off the main thread,
// coalesces the rebuilds their arrival causes and, under "changed files
// only", expands the folders that hold changes. Main thread only.
class SidebarTreePresenter final : public QObject {
    Q_OBJECT
public:
    SidebarTreePresenter(FileListModel *model, ChildrenLister childrenLister, QObject *parent = nullptr);

    // Builds the rows of the listing and publishes them; returns the model's
    // rows afterwards.
    const std::vector<FileListEntry> &applyRows(const DirectoryListing &listing, const QString &directory);
    const std::vector<FileListEntry> &applyRows(DirectoryListing &&listing, const QString &directory);
    void expand(const FileListEntry &entry);
    void collapse(const FileListEntry &entry);
    void loadChildren(const SidebarExpansion::ExpansionToken &token);
    void reloadExpandedChildren();
    void adoptExpansion(const QHash<QString, QString> &folders);
    void invalidateExpansion();
    bool snapshotRootCovers(const QString &path) const;
    void revealChangedFolders();

    SidebarExpansion &expansion() { return m_expansion; }
    const SidebarExpansion &expansion() const { return m_expansion; }
    const DirectoryListing &lastListing() const { return m_lastListing; }
    bool isRebuildPending() const { return m_pendingRebuild.isActive(); }

private:
    struct Reveal {
        QString directoryKey;
        SidebarGitStatus status;
        QSet<QString> targets;
    };

    bool isTree() const;
    void scheduleRebuild();
    const std::vector<FileListEntry> &publish(const QString &directory);

    QPointer<FileListModel> m_model;
    ChildrenLister m_childrenLister;
    SidebarExpansion m_expansion;
    DirectoryListing m_lastListing;
    static constexpr int rebuildWaitForLoadsMs = 100;
    QTimer m_pendingRebuild;
    QHash<QString, SidebarExpansion::ExpansionToken> m_childTasks;
    std::optional<Reveal> m_lastReveal;
};

} // namespace tandro
