#pragma once

#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarGitCoordination.h"
#include "tandro/Sidebar/SidebarHost.h"
#include "tandro/Sidebar/SidebarTreePresenter.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace tandro {

using DirectoryListerFunction = std::function<QFuture<DirectoryListing>(const QString &, SortOrder, bool)>;

// A finished listing that a sidebar opened from another window may show at
// once instead of listing its folder first.
struct SidebarListingSeed {
    QString directory;
    DirectoryListing listing;
    SortOrder sortOrder = SortOrder::foldersFirst;
    bool showHiddenFiles = false;

    bool canApply(const FileListModel &model) const;
};

// Lists a sidebar's folder off the main thread while its git status is read
// beside it, drops results a newer listing has overtaken, and turns display
// changes into re-listing or re-filtering. Main thread only.
class SidebarListingCoordinator final : public QObject {
    Q_OBJECT
public:
    // The listing is handed over, so a folder of many rows is not copied.
    using OnApplied = std::function<void(SidebarNavigatorHost &, const QString &, DirectoryListing)>;
    // Returns true when it has set the selection itself.
    using CustomSelection = std::function<bool()>;

    SidebarListingCoordinator(FileListModel *model, DirectoryListerFunction directoryLister,
                              SidebarDisplayDefaultsRecording *displayDefaults, SidebarTreePresenter *tree,
                              SidebarGitStatusCoordinator *gitStatus, SidebarBaseDirectoryResolver *baseDirectory,
                              QObject *parent = nullptr);

    void setHost(WeakInterface<SidebarNavigatorHost> host) { m_host = std::move(host); }
    SidebarNavigatorHost *host() const { return m_host.get(); }

    void performListing(const QString &directory, OnApplied onApplied);
    void refreshFileList(CustomSelection applyCustomSelection = {});
    void applyDisplayChange(const SidebarDisplayChange &change);
    void cancelPending();

    qint64 generation() const { return m_generation; }

private:
    void applyStandard(SidebarNavigatorHost &host, const QString &directory, DirectoryListing listing,
                       const CustomSelection &applyCustomSelection);

    QPointer<FileListModel> m_model;
    DirectoryListerFunction m_directoryLister;
    SidebarDisplayDefaultsRecording *m_displayDefaults;
    QPointer<SidebarTreePresenter> m_tree;
    QPointer<SidebarGitStatusCoordinator> m_gitStatus;
    QPointer<SidebarBaseDirectoryResolver> m_baseDirectory;
    WeakInterface<SidebarNavigatorHost> m_host;
    qint64 m_generation = 0;
    QFuture<DirectoryListing> m_pendingListing;
    QFuture<GitStatusResult> m_awaitedStatus;
};

} // namespace tandro
