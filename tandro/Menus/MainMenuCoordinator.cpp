/*
 * Gives tab windows their menu bars, keeps the items in step with the selected tab and sends a
 * chosen item's command to whoever carries it out. `installMainMenu` registers this object as the
 * source of menu bars; `makeMenuBar` then builds a bar, wiring its items to `route` and its menus
 * to `validateItems`. Both sort commands by scope: document commands go to the selected tab's
 * controller, tab group commands to `TabGroupCommands`, application commands to the host. The
 * controllers of the changing menus call back through the private host interfaces, which read the
 * stores or pass the choice on to the host.
 */
#include "tandro/Menus/MainMenuCoordinator.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Bookmarks/MissingBookmarksPruner.h"
#include "tandro/Git/RecentRepositoriesMenuController.h"
#include "tandro/Git/RecentRepositoriesStore.h"
#include "tandro/Git/WorktreeCatalog.h"
#include "tandro/Menus/KeyboardShortcutsView.h"
#include "tandro/Menus/MainMenuBuilder.h"
#include "tandro/Menus/MenuShortcutCatalog.h"
#include "tandro/Menus/RecentDocumentsMenuController.h"
#include "tandro/QuickOpen/QuickOpenShortcutCatalog.h"
#include "tandro/Session/RecentDocumentsStore.h"
#include "tandro/Windows/TabGroupCommands.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowControlling.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace tandro {

namespace {

// Marks the entries and the separator that `fillWindowList` adds, so that the next filling removes
// these and leaves the menu's standing items alone.
const char *const windowListProperty = "windowListItem";

// What carries out the document commands of the selected tab: its
// controller (a viewer window, or a blank tab, which answers only the
// sidebar toggle).
CommandPerforming *documentPerformer(ViewerDocumentWindow *window)
{
    // The cast also gives null when the window has no controller or its controller carries out no
    // commands, so callers must test the result.
    return window ? dynamic_cast<CommandPerforming *>(window->controller()) : nullptr;
}

} // namespace

// The host is held by reference and the stores by plain pointers; none is owned, so they must
// outlive this object.
MainMenuCoordinator::MainMenuCoordinator(MainMenuHost &host, Stores stores, QObject *parent)
    : QObject(parent), m_host(host), m_stores(stores)
{
    if (m_stores.bookmarks)
        connect(m_stores.bookmarks, &BookmarkStore::changed, this, &MainMenuCoordinator::bookmarksChanged);
}

MainMenuCoordinator::~MainMenuCoordinator()
{
    // The registration is withdrawn only while it is still this object's; a source set later by
    // someone else stays in place.
    if (TabGroupWindow::menuSource() == this)
        TabGroupWindow::setMenuSource(nullptr);
}

void MainMenuCoordinator::installMainMenu()
{
    // A second call changes nothing, so the snapshot is not taken again.
    if (m_installed)
        return;
    m_installed = true;
    // Called for what they do on first use: each creates its controller, which all menu bars then
    // share.
    recentDocumentsMenuController();
    recentRepositoriesMenuController();
    {
        // The shortcuts as built, before validation retitles any item.
        std::unique_ptr<QMenuBar> bar(
            MainMenuBuilder::build([this](Command command) { return m_host.offers(command); }));
        // This bar has no parent and is never shown; it goes at the end of the block, after its
        // keys are read. A top-level menu with an empty title is listed as "tandro".
        MenuShortcutCatalog::setSnapshot(MenuShortcutCatalog::groups(*bar, QStringLiteral("tandro")));
    }
    // The source is set before the loop, which then serves the windows that already exist. A
    // window that has a bar keeps it.
    TabGroupWindow::setMenuSource(this);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *group = qobject_cast<TabGroupWindow *>(top); group && !group->menuBar())
            group->installMenuBar(makeMenuBar(*group));
    }
}

QMenuBar *MainMenuCoordinator::makeMenuBar(TabGroupWindow &group)
{
    // The window is the bar's parent and so owns it.
    QMenuBar *bar = MainMenuBuilder::build([this](Command command) { return m_host.offers(command); }, &group);
    // The connections below belong to the coordinator, which can outlive the window; the guarded
    // pointer turns null when the window is destroyed.
    QPointer<TabGroupWindow> window(&group);
    // Only items that exist now and carry a command are routed. Entries added later, such as the
    // window list's, get their own connections where they are made.
    for (QAction *item : MainMenuBuilder::allItems(*bar)) {
        if (commandOf(*item))
            connect(item, &QAction::triggered, this, [this, item, window] { route(item, window); });
    }
    // `findChildren` searches recursively, so submenus are validated on their own opening too.
    for (QMenu *menu : bar->findChildren<QMenu *>()) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu, window] {
            if (window)
                validateItems(menu->actions(), window);
        });
    }
    if (QMenu *recent = MainMenuBuilder::findMenu(*bar, MainMenuBuilder::openRecentMenu))
        recentDocumentsMenuController().attach(recent);
    if (QMenu *repositories = MainMenuBuilder::findMenu(*bar, MainMenuBuilder::recentRepositoriesMenu))
        recentRepositoriesMenuController().attach(repositories);
    if (QMenu *bookmarks = MainMenuBuilder::findMenu(*bar, MainMenuBuilder::bookmarksMenu))
        attachBookmarksMenu(bookmarks);
    // Connected after the validation above, and Qt calls slots in the order of connection: the
    // list is filled once the standing items are up to date.
    if (QMenu *windows = MainMenuBuilder::findMenu(*bar, MainMenuBuilder::windowMenu))
        connect(windows, &QMenu::aboutToShow, this, [this, windows] { fillWindowList(windows); });
    connect(&group, &TabGroupWindow::selectedWindowStateChanged, this, [this, window] {
        if (window)
            validateMenuBar(*window);
    });
    return bar;
}

void MainMenuCoordinator::validateMenuBar(TabGroupWindow &group)
{
    // A window may report a change of state before its bar is installed; there is nothing to
    // validate then.
    if (QMenuBar *bar = group.menuBar())
        validateItems(MainMenuBuilder::allItems(*bar), &group);
}

// The rebuild comes before the validation because it adds a new toggle item, whose state must then
// be set.
void MainMenuCoordinator::bookmarksChanged()
{
    // A desktop that shows the menus itself may read them before it says
    // they open: every bar's list is made again now, not only on opening.
    for (const auto &[menu, controller] : m_bookmarksMenus)
        controller->menuNeedsUpdate();
    // The toggle's title follows the bookmarks, however they changed.
    validateShownMenuBars();
}

void MainMenuCoordinator::validateShownMenuBars()
{
    // The cast picks the tab windows out of all top-level widgets; dialogs and other windows are
    // passed over.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *group = qobject_cast<TabGroupWindow *>(top))
            validateMenuBar(*group);
    }
}

void MainMenuCoordinator::attachBookmarksMenu(QMenu *menu)
{
    // The cast has to be made here: the host interface is a private base, and `make_unique` could
    // not convert `this` to it from outside the class.
    auto controller = std::make_unique<BookmarksMenuController>(static_cast<BookmarksMenuHost *>(this));
    controller->attach(menu);
    m_bookmarksMenus[menu] = std::move(controller);
    // Without this, `bookmarksChanged` would go on updating a menu that is gone. Only the address
    // is used as the key, since the menu is already being destroyed.
    connect(menu, &QObject::destroyed, this, [this, menu] { m_bookmarksMenus.erase(menu); });
}

BookmarkLibrary MainMenuCoordinator::bookmarkLibrary() const
{
    return m_stores.bookmarks ? m_stores.bookmarks->library() : BookmarkLibrary();
}

void MainMenuCoordinator::openBookmark(const QString &path)
{
    m_host.openFileFromMenu(path);
}

void MainMenuCoordinator::removeMissingBookmarks()
{
    // This test is also what `missingBookmarksPruner` relies on, as it dereferences the store
    // unchecked.
    if (m_stores.bookmarks)
        missingBookmarksPruner().pruneMissingBookmarks();
}

MissingBookmarksPruner &MainMenuCoordinator::missingBookmarksPruner()
{
    // Made on first use and then kept. Call it only when there is a bookmark store.
    if (!m_missingBookmarksPruner) {
        m_missingBookmarksPruner =
            std::make_unique<MissingBookmarksPruner>(*m_stores.bookmarks, std::make_shared<const DefaultFileReader>());
    }
    return *m_missingBookmarksPruner;
}

// Tab group and application items get their state within the loop, document items after it in one
// query. A null `group` is allowed and counts as having no selected tab.
void MainMenuCoordinator::validateItems(const QList<QAction *> &items, TabGroupWindow *group)
{
    ViewerDocumentWindow *front = group ? group->selectedWindow() : nullptr;
    // The document's items all at once: the tab's state is looked at once.
    QList<QAction *> documentItems;
    // Runs parallel to `documentItems`: both are appended together, so index i means the same item
    // in each.
    QList<Command> documentCommands;
    for (QAction *item : items) {
        // A submenu of window commands (the comparison targets) is offered
        // while one of its items is.
        if (QMenu *submenu = item->menu(); submenu && submenu->objectName() == "menu.view.comparisonTarget") {
            // The children come first, because the submenu's own state is read off them: with
            // three targets of which one is visible and enabled it is enabled, with none it is
            // disabled.
            validateItems(submenu->actions(), group);
            bool any = false;
            for (const QAction *child : submenu->actions())
                any = any || (child->isVisible() && child->isEnabled());
            item->setEnabled(any);
            continue;
        }
        const std::optional<Command> command = commandOf(*item);
        // Separators and entries without a command keep the state they have.
        if (!command)
            continue;
        switch (CommandTable::row(*command).scope) {
        case CommandScope::document:
            documentItems.append(item);
            documentCommands.append(*command);
            break;
        case CommandScope::tabGroup:
            applyCommandState(*item, TabGroupCommands::state(*command, group));
            break;
        case CommandScope::application:
            applyCommandState(*item, m_host.itemState(*command, front));
            break;
        }
    }
    // Without a tab that carries them out, the items are disabled and keep
    // their titles.
    const CommandPerforming *tab = documentPerformer(front);
    // The states are matched to the items by index, so there must be one for each command, in the
    // same order. Without a performer, three document items get a list of three disabled states.
    const QList<CommandState> states = tab ? tab->commandStates(documentCommands)
                                           : QList<CommandState>(documentCommands.size(), CommandState::disabled());
    for (qsizetype i = 0; i < documentItems.size(); ++i)
        applyCommandState(*documentItems[i], states[i]);
}

void MainMenuCoordinator::route(QAction *item, TabGroupWindow *group)
{
    const std::optional<Command> command = commandOf(*item);
    // `group` is null when the window went away before the item was triggered.
    if (!group || !command)
        return;
    ViewerDocumentWindow *front = group->selectedWindow();
    const CommandScope scope = CommandTable::row(*command).scope;
    if (scope == CommandScope::document) {
        // With no tab, or one whose controller carries out no commands, the choice is dropped.
        if (CommandPerforming *tab = documentPerformer(front))
            tab->perform(*command);
        return;
    }
    // A check mark is the state's to show, not the click's.
    if (item->isCheckable())
        item->setChecked(!item->isChecked());
    // Qt flips a checkable item before it reports the click, so an item shown checked arrives
    // unchecked and is checked again above. That is done before the command runs, so a mark the
    // command's own validation sets is not flipped afterwards.
    if (scope == CommandScope::tabGroup)
        TabGroupCommands::perform(*command, *group);
    else
        m_host.perform(*command, front);
}

void MainMenuCoordinator::fillWindowList(QMenu *menu)
{
    // `actions()` returns a list of its own, so items can be removed from the menu while it is
    // walked.
    for (QAction *item : menu->actions()) {
        if (item->property(windowListProperty).toBool()) {
            menu->removeAction(item);
            // The item leaves the menu at once, but is deleted only when control is back in the
            // event loop.
            item->deleteLater();
        }
    }
    const QList<TabGroupWindow *> groups = TabGroupCommands::shownWindows();
    QList<ViewerDocumentWindow *> windows;
    for (TabGroupWindow *group : groups)
        windows.append(group->windows());
    // Only each window's selected tab is listed; choosing it brings its
    // window forward.
    ViewerTabGrouping::syncWindowsMenuMembership(windows);
    // Null while no window of the application is active; no entry is checked then.
    QWidget *active = QApplication::activeWindow();
    bool first = true;
    for (ViewerDocumentWindow *window : windows) {
        // Reads what `syncWindowsMenuMembership` has just settled, so that call must come before
        // this loop.
        if (window->isExcludedFromWindowsMenu())
            continue;
        // The separator waits for the first listed window, so an empty list leaves no stray line
        // at the menu's end.
        if (first) {
            menu->addSeparator()->setProperty(windowListProperty, true);
            first = false;
        }
        const QString title = window->windowTitle().isEmpty() ? localized("menu.file.newTab") : window->windowTitle();
        QAction *item = menu->addAction(title);
        item->setProperty(windowListProperty, true);
        item->setCheckable(true);
        TabGroupWindow *group = TabGroupWindow::groupOf(window);
        // The test for null matters: a window without a group would otherwise match when no window
        // is active.
        item->setChecked(group && group == active);
        // The tab may be closed while its entry still exists; the entry then does nothing.
        QPointer<ViewerDocumentWindow> target(window);
        connect(item, &QAction::triggered, this, [target] {
            if (!target)
                return;
            // The group is looked up at the click, not when the list was filled, so a tab that has
            // moved is found where it is now.
            if (TabGroupWindow *owner = TabGroupWindow::groupOf(target)) {
                owner->selectWindow(target);
                // Raising and activating do not restore a minimized window, so it is shown first.
                if (owner->isMinimized())
                    owner->showNormal();
                owner->raise();
                owner->activateWindow();
            }
        });
    }
}

QWidget *MainMenuCoordinator::makeKeyboardShortcutsView()
{
    // Quick open's field keys are listed only where there is quick open.
    QList<ShortcutSection> more;
    // The view is built anew on each call and returned without a parent; the caller has to take it
    // over.
    if (m_host.offers(Command::quickOpen))
        more.append(QuickOpenShortcutCatalog::section());
    return new KeyboardShortcutsView(KeyboardShortcutsView::allSections(more));
}

RecentDocumentsMenuController &MainMenuCoordinator::recentDocumentsMenuController()
{
    if (!m_recentDocumentsMenu)
        m_recentDocumentsMenu =
            std::make_unique<RecentDocumentsMenuController>(static_cast<RecentDocumentsMenuHost *>(this));
    return *m_recentDocumentsMenu;
}

RecentRepositoriesMenuController &MainMenuCoordinator::recentRepositoriesMenuController()
{
    if (!m_recentRepositoriesMenu)
        m_recentRepositoriesMenu =
            std::make_unique<RecentRepositoriesMenuController>(static_cast<RecentRepositoriesMenuHost *>(this));
    return *m_recentRepositoriesMenu;
}

QStringList MainMenuCoordinator::recentDocumentPaths() const
{
    return m_stores.recentDocuments ? m_stores.recentDocuments->recentPaths() : QStringList();
}

// The menu's controller has already dropped empty and relative paths; nothing is checked again
// here.
void MainMenuCoordinator::openRecentDocument(const QString &path)
{
    m_host.openFileFromMenu(path);
}

void MainMenuCoordinator::clearRecentDocuments()
{
    if (m_stores.recentDocuments)
        m_stores.recentDocuments->clear();
}

QList<RecentRepositoryEntry> MainMenuCoordinator::recentRepositories() const
{
    return m_stores.recentRepositories ? m_stores.recentRepositories->storedEntries() : QList<RecentRepositoryEntry>();
}

std::vector<GitWorktree> MainMenuCoordinator::worktrees(const QString &mainRoot) const
{
    return m_stores.worktrees ? m_stores.worktrees->worktrees(mainRoot) : std::vector<GitWorktree>();
}

void MainMenuCoordinator::openRecentRepository(const RecentRepositoryEntry &entry)
{
    m_host.openRecentRepository(entry);
}

void MainMenuCoordinator::clearRecentRepositories()
{
    if (m_stores.recentRepositories)
        m_stores.recentRepositories->clear();
}

} // namespace tandro
