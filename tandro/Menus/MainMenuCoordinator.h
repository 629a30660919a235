#pragma once

#include "tandro/Bookmarks/BookmarksMenuController.h"
#include "tandro/Git/RecentRepositoriesMenuController.h"
#include "tandro/Menus/MainMenuHost.h"
#include "tandro/Menus/RecentDocumentsMenuController.h"
#include "tandro/Panels/HostedPanelPresenter.h"
#include "tandro/Windows/TabGroupWindow.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <unordered_map>

class QAction;
class QMenu;
class QMenuBar;

namespace tandro {

class BookmarkStore;
class MissingBookmarksPruner;
class RecentDocumentsStore;
class RecentRepositoriesStore;
class WorktreeCatalog;

// The main menu: every tab window gets its own menu bar (this desktop has
// no menu bar of the application), whose items act on that window's
// selected tab. Owns what stands behind the menus' changing parts: the
// controllers that rebuild Open Recent, Recent Repositories and each bar's
// Bookmarks menu each time they open, the pruner of missing bookmarks, and
// the Windows menu's list of windows.
//
// Menu validation is pushed: a menu's items are brought up to date when it
// is about to show, and all of a window's items whenever its selected tab
// changes or that tab's state does (`TabGroupWindow::selectedWindowStateChanged`),
// so a disabled item's key does nothing; a change of the bookmarks brings
// every bar's Bookmarks menu and bookmark toggle up to date. The commands
// test their own conditions besides. Main thread; lives as long as the
// application.
class MainMenuCoordinator final : public QObject,
                                  public TabGroupMenuSource,
                                  public KeyboardShortcutsSource,
                                  private BookmarksMenuHost,
                                  private RecentDocumentsMenuHost,
                                  private RecentRepositoriesMenuHost {
    Q_OBJECT

public:
    struct Stores {
        RecentDocumentsStore *recentDocuments = nullptr;       // none: Open Recent holds only Clear Menu
        RecentRepositoriesStore *recentRepositories = nullptr; // none: Recent Repositories is empty
        const WorktreeCatalog *worktrees = nullptr;            // none: no worktree submenus
        BookmarkStore *bookmarks = nullptr;                    // none: Bookmarks holds its two standing items
    };

    MainMenuCoordinator(MainMenuHost &host, Stores stores, QObject *parent = nullptr);
    ~MainMenuCoordinator() override;

    // Once, at launch before windows open: every tab window from now on
    // (and any already shown) gets its menu bar, and the menu's shortcuts
    // are taken for the keyboard-shortcuts panel.
    void installMainMenu();

    QMenuBar *makeMenuBar(TabGroupWindow &group) override;

    // Brings every item of `group`'s menu bar up to date with its selected tab.
    void validateMenuBar(TabGroupWindow &group);

    // The keyboard-shortcuts panel's view: the menu's keys as built, the
    // document's, the sidebar's, and quick open's where there is quick open.
    QWidget *makeKeyboardShortcutsView() override;

private:
    void validateItems(const QList<QAction *> &items, TabGroupWindow *group);
    // Sends the item's command to whoever carries it out.
    void route(QAction *item, TabGroupWindow *group);
    void fillWindowList(QMenu *menu);
    RecentDocumentsMenuController &recentDocumentsMenuController();
    RecentRepositoriesMenuController &recentRepositoriesMenuController();
    MissingBookmarksPruner &missingBookmarksPruner();
    void attachBookmarksMenu(QMenu *menu);
    void bookmarksChanged();
    void validateShownMenuBars();

    // BookmarksMenuHost: every bar's Bookmarks menu reads and acts through here.
    BookmarkLibrary bookmarkLibrary() const override;
    void openBookmark(const QString &path) override;
    void removeMissingBookmarks() override;
    // RecentDocumentsMenuHost, RecentRepositoriesMenuHost: Open Recent and
    // Recent Repositories read the stores and open through the host.
    QStringList recentDocumentPaths() const override;
    void openRecentDocument(const QString &path) override;
    void clearRecentDocuments() override;
    QList<RecentRepositoryEntry> recentRepositories() const override;
    std::vector<GitWorktree> worktrees(const QString &mainRoot) const override;
    void openRecentRepository(const RecentRepositoryEntry &entry) override;
    void clearRecentRepositories() override;

    MainMenuHost &m_host;
    Stores m_stores;
    std::unique_ptr<RecentDocumentsMenuController> m_recentDocumentsMenu;
    std::unique_ptr<RecentRepositoriesMenuController> m_recentRepositoriesMenu;
    std::unique_ptr<MissingBookmarksPruner> m_missingBookmarksPruner;
    // One per menu bar's Bookmarks menu, dropped with that menu.
    std::unordered_map<const QMenu *, std::unique_ptr<BookmarksMenuController>> m_bookmarksMenus;
    bool m_installed = false;
};

} // namespace tandro
