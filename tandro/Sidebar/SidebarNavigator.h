#pragma once

#include "tandro/FileWatching/FileWatching.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarGitCoordination.h"
#include "tandro/Sidebar/SidebarHistoryController.h"
#include "tandro/Sidebar/SidebarHost.h"
#include "tandro/Sidebar/SidebarLayoutTransition.h"
#include "tandro/Sidebar/SidebarListingCoordinator.h"
#include "tandro/Sidebar/SidebarTreePresenter.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class SidebarNavigator;

// What a window hands a window opened from it: its sidebar and its split
// view's collapsed state (the latter through the windows' own interface).
class SidebarInheritanceSource {
public:
    virtual ~SidebarInheritanceSource() = default;
    virtual SidebarNavigator *inheritableSidebar() const = 0;
    // Whether the source's sidebar is collapsed; none without a sidebar.
    virtual std::optional<bool> resolvedSidebarCollapsed() const = 0;
};

// The sidebar's central object, one per window with a sidebar: it builds the
// model and its coordinators, ties them to the window and carries out the
// moves that change where the sidebar stands. Main thread only.
class SidebarNavigator final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        DirectoryListerFunction directoryLister; // defaults to a background listing
        ChildrenLister childrenLister;           // defaults to a background listing
        std::shared_ptr<SidebarGitReading> git;  // defaults to no repository anywhere
        FileWatcherFactory makeGitIndexWatcher;  // defaults to the application's watcher
    };

    SidebarNavigator(const QString &currentDirectory, std::vector<FileListEntry> entries,
                     const std::optional<QString> &selection, const QString &home,
                     SidebarDisplayDefaultsProviding &displayDefaults, const SidebarDisplayOverrides &overrides,
                     Dependencies dependencies, QObject *parent = nullptr);

    static DirectoryListerFunction defaultDirectoryLister();
    static ChildrenLister defaultChildrenLister();

    QString home() const { return m_home; }
    FileListModel &fileListModel() { return *m_model; }
    SidebarHistoryController &historyController() { return *m_history; }
    SidebarTreePresenter &tree() { return *m_tree; }
    SidebarListingCoordinator &listing() { return *m_listing; }
    SidebarLayoutTransition &layoutTransition() { return *m_layoutTransition; }
    SidebarBaseDirectoryResolver &baseDirectory() { return *m_baseDirectory; }
    SidebarGitStatusCoordinator &gitStatus() { return *m_gitStatus; }
    SidebarNavigatorHost *host() const { return m_host.get(); }

    void attach(WeakInterface<SidebarNavigatorHost> host, const std::optional<SidebarListingSeed> &seed,
                const QHash<QString, QString> &expanding);
    void moveCurrentDirectory(const QString &folder);
    void updateRootDirectory(const QString &folder);
    void navigateToFolder(const QString &folder, const std::function<void(const QString &)> &presentingFolder);
    void syncAfterSwitch(const QString &file);
    // A change asked for in the header or the context menu.
    void applyDisplayChange(const SidebarDisplayChange &change);
    // What a closing window calls, in this order.
    void cancelPendingWork();

private:
    QString m_home;
    FileListModel *m_model;
    SidebarTreePresenter *m_tree;
    SidebarBaseDirectoryResolver *m_baseDirectory;
    SidebarGitStatusCoordinator *m_gitStatus;
    SidebarHistoryController *m_history;
    SidebarListingCoordinator *m_listing;
    SidebarLayoutTransition *m_layoutTransition;
    SidebarDisplayDefaultsProviding &m_displayDefaults;
    WeakInterface<SidebarNavigatorHost> m_host;
};

// Moves the sidebar and fixes its selection after the window changed what
// it shows.
namespace SidebarPostSwitchSync {
void apply(SidebarNavigator &navigator, const std::optional<QString> &movingTo, const std::optional<QString> &selecting,
           bool refreshesWhenStaying);
// After a refused switch: back to what the window still shows.
void restoreSelection(SidebarNavigator &navigator);
} // namespace SidebarPostSwitchSync

} // namespace tandro
