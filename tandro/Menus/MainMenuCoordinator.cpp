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
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerMenuValidator.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowController.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWebEngineView>

namespace tandro {

namespace {

const char *const windowListProperty = "windowListItem";

ViewerWindowController *viewerController(ViewerDocumentWindow *window)
{
    return window ? dynamic_cast<ViewerWindowController *>(window->controller()) : nullptr;
}

BlankTabWindowController *blankTabController(ViewerDocumentWindow *window)
{
    return window ? dynamic_cast<BlankTabWindowController *>(window->controller()) : nullptr;
}

bool isOwnCommand(MainMenuCommand command)
{
    switch (command) {
    case MainMenuCommand::close:
    case MainMenuCommand::undo:
    case MainMenuCommand::redo:
    case MainMenuCommand::cut:
    case MainMenuCommand::copy:
    case MainMenuCommand::paste:
    case MainMenuCommand::deleteSelection:
    case MainMenuCommand::selectAll:
    case MainMenuCommand::toggleFullScreen:
    case MainMenuCommand::minimize:
    case MainMenuCommand::zoom:
    case MainMenuCommand::showPreviousTab:
    case MainMenuCommand::showNextTab:
    case MainMenuCommand::moveTabToNewWindow:
    case MainMenuCommand::mergeAllWindows:
    case MainMenuCommand::bringAllToFront:
        return true;
    default:
        return false;
    }
}

QList<TabGroupWindow *> shownTabWindows()
{
    QList<TabGroupWindow *> groups;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *group = qobject_cast<TabGroupWindow *>(top);
        if (group && group->isVisible() && group->count() > 0)
            groups.append(group);
    }
    return groups;
}

// The text commands go to the widget with the keyboard focus in the
// window: the page's own editing commands for a web view, the widget's
// slots otherwise (the sidebar's filter field).
void performEditCommand(MainMenuCommand command, TabGroupWindow &group)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != &group)
        return;
    for (QWidget *w = focus; w && w != &group; w = w->parentWidget()) {
        if (auto *web = qobject_cast<QWebEngineView *>(w)) {
            static const QHash<MainMenuCommand, QWebEnginePage::WebAction> actions{
                {MainMenuCommand::undo, QWebEnginePage::Undo},
                {MainMenuCommand::redo, QWebEnginePage::Redo},
                {MainMenuCommand::cut, QWebEnginePage::Cut},
                {MainMenuCommand::copy, QWebEnginePage::Copy},
                {MainMenuCommand::paste, QWebEnginePage::Paste},
                {MainMenuCommand::selectAll, QWebEnginePage::SelectAll},
            };
            if (actions.contains(command))
                web->triggerPageAction(actions.value(command));
            else
                QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
            return;
        }
    }
    static const QHash<MainMenuCommand, const char *> slotNames{
        {MainMenuCommand::undo, "undo"}, {MainMenuCommand::redo, "redo"},   {MainMenuCommand::cut, "cut"},
        {MainMenuCommand::copy, "copy"}, {MainMenuCommand::paste, "paste"}, {MainMenuCommand::selectAll, "selectAll"},
    };
    if (command == MainMenuCommand::deleteSelection) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        return;
    }
    // Widgets without the slot (lists, buttons) have nothing to edit.
    const char *slot = slotNames.value(command);
    if (slot && focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

// What a blank tab's items read: it has no document, only perhaps a
// sidebar to show or hide.
class BlankTabMenuSource final : public ViewerMenuValidationSource {
public:
    explicit BlankTabMenuSource(const BlankTabWindowController &tab) : m_tab(tab) {}
    ViewerCapabilities capabilities() const override { return {}; }
    bool isSourceMode() const override { return false; }
    bool showLineNumbers() const override { return false; }
    ViewerDisplayMode effectiveDisplayMode() const override { return ViewerDisplayMode::rendered; }
    bool isBookmarked() const override { return false; }
    ViewerDiffBridge::Layout diffLayout() const override { return ViewerDiffBridge::Layout::inlineLayout; }
    ComparisonMenuState comparisonMenuState() const override { return {}; }
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    bool canToggleSidebar() const override { return m_tab.splitView() != nullptr; }
    bool canFocusSidebar() const override { return false; }

private:
    const BlankTabWindowController &m_tab;
};

} // namespace

MainMenuCoordinator::MainMenuCoordinator(MainMenuHost &host, Stores stores, QObject *parent)
    : QObject(parent), m_host(host), m_stores(stores)
{
    if (m_stores.bookmarks)
        connect(m_stores.bookmarks, &BookmarkStore::changed, this, &MainMenuCoordinator::bookmarksChanged);
}

MainMenuCoordinator::~MainMenuCoordinator()
{
    if (TabGroupWindow::menuSource() == this)
        TabGroupWindow::setMenuSource(nullptr);
}

void MainMenuCoordinator::installMainMenu()
{
    if (m_installed)
        return;
    m_installed = true;
    recentDocumentsMenuController();
    recentRepositoriesMenuController();
    {
        // The shortcuts as built, before validation retitles any item.
        std::unique_ptr<QMenuBar> bar(
            MainMenuBuilder::build([this](MainMenuCommand command) { return m_host.offers(command); }));
        MenuShortcutCatalog::setSnapshot(MenuShortcutCatalog::groups(*bar, QStringLiteral("tandro")));
    }
    TabGroupWindow::setMenuSource(this);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *group = qobject_cast<TabGroupWindow *>(top); group && !group->menuBar())
            group->installMenuBar(makeMenuBar(*group));
    }
}

QMenuBar *MainMenuCoordinator::makeMenuBar(TabGroupWindow &group)
{
    QMenuBar *bar = MainMenuBuilder::build([this](MainMenuCommand command) { return m_host.offers(command); }, &group);
    QPointer<TabGroupWindow> window(&group);
    for (QAction *item : MainMenuBuilder::allItems(*bar)) {
        if (ViewerMenuValidator::command(*item) || mainMenuCommand(*item))
            connect(item, &QAction::triggered, this, [this, item, window] { route(item, window); });
    }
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
    if (QMenuBar *bar = group.menuBar())
        validateItems(MainMenuBuilder::allItems(*bar), &group);
}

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
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *group = qobject_cast<TabGroupWindow *>(top))
            validateMenuBar(*group);
    }
}

void MainMenuCoordinator::attachBookmarksMenu(QMenu *menu)
{
    auto controller = std::make_unique<BookmarksMenuController>(static_cast<BookmarksMenuHost *>(this));
    controller->attach(menu);
    m_bookmarksMenus[menu] = std::move(controller);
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
    if (m_stores.bookmarks)
        missingBookmarksPruner().pruneMissingBookmarks();
}

MissingBookmarksPruner &MainMenuCoordinator::missingBookmarksPruner()
{
    if (!m_missingBookmarksPruner) {
        m_missingBookmarksPruner =
            std::make_unique<MissingBookmarksPruner>(*m_stores.bookmarks, std::make_shared<const DefaultFileReader>());
    }
    return *m_missingBookmarksPruner;
}

void MainMenuCoordinator::validateItems(const QList<QAction *> &items, TabGroupWindow *group)
{
    ViewerDocumentWindow *front = group ? group->selectedWindow() : nullptr;
    ViewerWindowController *viewer = viewerController(front);
    const BlankTabWindowController *blank = blankTabController(front);
    std::optional<BlankTabMenuSource> blankSource;
    if (blank)
        blankSource.emplace(*blank);
    for (QAction *item : items) {
        // A submenu of window commands (the comparison targets) is offered
        // while one of its items is.
        if (QMenu *submenu = item->menu(); submenu && submenu->objectName() == "menu.view.comparisonTarget") {
            validateItems(submenu->actions(), group);
            bool any = false;
            for (const QAction *child : submenu->actions())
                any = any || (child->isVisible() && child->isEnabled());
            item->setEnabled(any);
            continue;
        }
        if (const std::optional<ViewerCommand> command = ViewerMenuValidator::command(*item)) {
            if (viewer)
                ViewerMenuValidator::validate(*item, *viewer);
            else if (blankSource && *command == ViewerCommand::toggleSidebar)
                ViewerMenuValidator::validate(*item, *blankSource);
            else
                item->setEnabled(false);
            continue;
        }
        const std::optional<MainMenuCommand> command = mainMenuCommand(*item);
        if (!command)
            continue;
        const MainMenuItemState state =
            isOwnCommand(*command) ? ownItemState(*command, group) : m_host.itemState(*command, front);
        item->setEnabled(state.enabled);
        if (state.checked)
            item->setChecked(*state.checked);
        if (state.title)
            item->setText(*state.title);
    }
}

MainMenuItemState MainMenuCoordinator::ownItemState(MainMenuCommand command, TabGroupWindow *group) const
{
    MainMenuItemState state;
    const int tabs = group ? group->count() : 0;
    switch (command) {
    case MainMenuCommand::close:
        state.enabled = tabs > 0;
        break;
    case MainMenuCommand::showPreviousTab:
    case MainMenuCommand::showNextTab:
    case MainMenuCommand::moveTabToNewWindow:
        state.enabled = tabs > 1;
        break;
    case MainMenuCommand::mergeAllWindows: {
        // Another window whose tabs could join this one.
        state.enabled = false;
        if (group && group->allowsTabbing()) {
            for (TabGroupWindow *other : shownTabWindows())
                state.enabled = state.enabled || (other != group && other->allowsTabbing());
        }
        break;
    }
    case MainMenuCommand::toggleFullScreen: {
        const bool fullScreen = group && group->isFullScreen();
        state.checked = fullScreen;
        state.title = localized(fullScreen ? "menu.view.exitFullScreen" : "menu.view.enterFullScreen");
        break;
    }
    default:
        break;
    }
    return state;
}

void MainMenuCoordinator::route(QAction *item, TabGroupWindow *group)
{
    if (!group)
        return;
    ViewerDocumentWindow *front = group->selectedWindow();
    if (const std::optional<ViewerCommand> command = ViewerMenuValidator::command(*item)) {
        if (ViewerWindowController *viewer = viewerController(front)) {
            viewer->perform(*command, ViewerMenuValidator::tag(*item));
        } else if (BlankTabWindowController *blank = blankTabController(front);
                   blank && *command == ViewerCommand::toggleSidebar && blank->splitView()) {
            blank->splitView()->toggleSidebar();
        }
        return;
    }
    const std::optional<MainMenuCommand> command = mainMenuCommand(*item);
    if (!command)
        return;
    // A check mark is the state's to show, not the click's.
    if (item->isCheckable())
        item->setChecked(!item->isChecked());
    if (!isOwnCommand(*command)) {
        m_host.perform(*command, front);
        return;
    }
    performWindowCommand(*command, *group);
}

void MainMenuCoordinator::performWindowCommand(MainMenuCommand command, TabGroupWindow &group)
{
    switch (command) {
    case MainMenuCommand::close:
        group.closeSelectedTab();
        break;
    case MainMenuCommand::toggleFullScreen:
        if (group.isFullScreen())
            group.showNormal();
        else
            group.showFullScreen();
        break;
    case MainMenuCommand::minimize:
        group.showMinimized();
        break;
    case MainMenuCommand::zoom:
        if (group.isMaximized())
            group.showNormal();
        else
            group.showMaximized();
        break;
    case MainMenuCommand::showPreviousTab:
        group.selectPreviousTab();
        break;
    case MainMenuCommand::showNextTab:
        group.selectNextTab();
        break;
    case MainMenuCommand::moveTabToNewWindow:
        if (ViewerDocumentWindow *window = group.selectedWindow())
            group.moveToNewGroup(window);
        break;
    case MainMenuCommand::mergeAllWindows: {
        if (!group.allowsTabbing())
            break;
        ViewerDocumentWindow *selected = group.selectedWindow();
        for (TabGroupWindow *other : shownTabWindows()) {
            if (other == &group || !other->allowsTabbing())
                continue;
            for (ViewerDocumentWindow *window : other->windows())
                group.addWindow(window);
        }
        group.selectWindow(selected);
        break;
    }
    case MainMenuCommand::bringAllToFront:
        for (TabGroupWindow *other : shownTabWindows()) {
            if (other != &group)
                other->raise();
        }
        group.raise();
        group.activateWindow();
        break;
    default:
        performEditCommand(command, group);
        break;
    }
}

void MainMenuCoordinator::fillWindowList(QMenu *menu)
{
    for (QAction *item : menu->actions()) {
        if (item->property(windowListProperty).toBool()) {
            menu->removeAction(item);
            item->deleteLater();
        }
    }
    const QList<TabGroupWindow *> groups = shownTabWindows();
    QList<ViewerDocumentWindow *> windows;
    for (TabGroupWindow *group : groups)
        windows.append(group->windows());
    // Only each window's selected tab is listed; choosing it brings its
    // window forward.
    ViewerTabGrouping::syncWindowsMenuMembership(windows);
    QWidget *active = QApplication::activeWindow();
    bool first = true;
    for (ViewerDocumentWindow *window : windows) {
        if (window->isExcludedFromWindowsMenu())
            continue;
        if (first) {
            menu->addSeparator()->setProperty(windowListProperty, true);
            first = false;
        }
        const QString title = window->windowTitle().isEmpty() ? localized("menu.file.newTab") : window->windowTitle();
        QAction *item = menu->addAction(title);
        item->setProperty(windowListProperty, true);
        item->setCheckable(true);
        TabGroupWindow *group = TabGroupWindow::groupOf(window);
        item->setChecked(group && group == active);
        QPointer<ViewerDocumentWindow> target(window);
        connect(item, &QAction::triggered, this, [target] {
            if (!target)
                return;
            if (TabGroupWindow *owner = TabGroupWindow::groupOf(target)) {
                owner->selectWindow(target);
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
    if (m_host.offers(MainMenuCommand::quickOpen))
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
