// Every tab window's menu bar on a real display: every menu opened in three
// windows (a Markdown document, a blank tab, a PDF), each item's enabled,
// checked and title state held against the validator, and every key fired
// once: a disabled item's key does nothing. Runs in `menus_real_display`
// under Xvfb; TANDRO_MENU_SHOTS=<folder> saves a picture of every open
// menu, light and dark.
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Menus/KeyboardShortcutsView.h"
#include "tandro/Menus/MainMenuBuilder.h"
#include "tandro/Menus/MainMenuCoordinator.h"
#include "tandro/QuickOpen/QuickOpenShortcutCatalog.h"
#include "tandro/Session/RecentDocumentsStore.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/SidebarViews/FileListView.h"
#include "tandro/SidebarViews/SidebarHeaderView.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/TabGroupCommands.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tests/support/InMemoryServices.h"
#include "tests/support/TestSupport.h"
#include "tests/tandro/Menus/MenuFakes.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

class MainMenuRealDisplayTest : public ::testing::Test, protected test::InMemoryServices {
protected:
    void SetUp() override
    {
        // Menus pop up and keys reach shortcuts only with a display server.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs a display: ctest menus_real_display runs it under Xvfb";
        recentDocuments.noteOpened(QDir::homePath() + "/notes/today.md");
        recentDocuments.noteOpened("/srv/projects/very/deeply/nested/folder/of/documents/for/the/team/today.md");
        coordinator = std::make_unique<MainMenuCoordinator>(
            host, MainMenuCoordinator::Stores{&recentDocuments, nullptr, nullptr, &bookmarks});
        coordinator->installMainMenu();
        manager = makeViewerWindowManager(stores, git);
        defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    }
    ~MainMenuRealDisplayTest() override
    {
        // Gathered first: a window takes its menus (top-level popups) along.
        QList<TabGroupWindow *> groups;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *group = qobject_cast<TabGroupWindow *>(top))
                groups.append(group);
        }
        qDeleteAll(groups);
        // A tab closed by a key is deleted on the manager's next turn: let
        // that come before the manager and the stores its page reports to go.
        QCoreApplication::processEvents();
        manager.reset();
        coordinator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QString write(const QString &name, const QByteArray &text)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    static QAction *item(TabGroupWindow &group, const QString &name)
    {
        for (QAction *action : MainMenuBuilder::allItems(*group.menuBar())) {
            if (action->objectName() == name)
                return action;
        }
        ADD_FAILURE() << "no item " << name.toStdString();
        static QAction none;
        return &none;
    }

    // A viewer window on `path`, once its content is loaded; none otherwise.
    ViewerWindowController *openLoaded(const QString &path)
    {
        auto *viewer =
            static_cast<ViewerWindowController *>(manager->openViewer(path, {}, OpenDisposition::currentTab));
        const bool loaded =
            QTest::qWaitFor([&] { return viewer->documentArea().store().contentState().contentRevision() > 0; }, 10000);
        return loaded ? viewer : nullptr;
    }

    static TabGroupWindow &showGroup(ViewerDocumentWindow *window)
    {
        TabGroupWindow *group = TabGroupWindow::groupOf(window);
        EXPECT_TRUE(group);
        group->resize(1000, 700);
        group->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(group, 10000));
        group->raise();
        group->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(group, 10000));
        return *group;
    }

    static void shootScreen(const QString &name)
    {
        const QString folder = qEnvironmentVariable("TANDRO_MENU_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QTest::qWait(200);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name + ".png");
    }

    // Opens every menu of the bar and its submenus the way a click does,
    // checks that the validated items match what the validator says for the
    // selected tab, and takes a picture of each.
    void openEveryMenu(TabGroupWindow &group, const QString &state)
    {
        QMenuBar *bar = group.menuBar();
        ASSERT_TRUE(bar);
        ASSERT_TRUE(bar->isVisible());
        for (QAction *top : bar->actions()) {
            QMenu *menu = top->menu();
            bar->setActiveAction(top);
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) << top->text().toStdString();
            expectValidated(group, menu->actions());
            shootMenu(state + "-" + MainMenuBuilder::plainTitle(menu->title()).toLower());
            for (QAction *entry : menu->actions()) {
                if (QMenu *submenu = entry->menu(); submenu && entry->isEnabled()) {
                    submenu->popup(menu->mapToGlobal(menu->actionGeometry(entry).topRight()));
                    ASSERT_TRUE(QTest::qWaitFor([&] { return submenu->isVisible(); }, 5000));
                    expectValidated(group, submenu->actions());
                    if (submenu->objectName() == MainMenuBuilder::openRecentMenu) {
                        EXPECT_EQ(submenu->actions().size(), 4) << "two documents, a separator, Clear Menu";
                    }
                    shootMenu(state + "-" + submenu->objectName());
                    submenu->hide();
                }
            }
            menu->hide();
            QTest::qWait(50);
        }
    }

    void shootMenu(const QString &name)
    {
        if (qEnvironmentVariable("TANDRO_MENU_SHOTS").isEmpty())
            return;
        shootScreen(name + "-light");
        const QPalette light = QApplication::palette();
        QApplication::setPalette(test::darkWindowPalette());
        shootScreen(name + "-dark");
        QApplication::setPalette(light);
    }

    // The window's items show what the validator says of its selected tab:
    // validating a fresh copy of each item gives the same state.
    static void expectValidated(TabGroupWindow &group, const QList<QAction *> &items)
    {
        auto *viewer = dynamic_cast<ViewerWindowController *>(group.selectedWindow()->controller());
        if (!viewer)
            return;
        for (QAction *shown : items) {
            const std::optional<Command> command = commandOf(*shown);
            if (!command || CommandTable::row(*command).scope != CommandScope::document)
                continue;
            QAction fresh(shown->text());
            setCommand(fresh, *command);
            const CommandState state = viewer->commandStates({*command}).constFirst();
            applyCommandState(fresh, state);
            const bool enabled = state.enabled;
            const std::string name = shown->objectName().toStdString() + " (" + shown->text().toStdString() + ")";
            // A hidden item (a comparison target the repository does not
            // offer) is disabled whatever the validator says.
            EXPECT_EQ(shown->isEnabled(), enabled && fresh.isVisible()) << name;
            EXPECT_EQ(shown->isChecked(), fresh.isChecked()) << name;
            EXPECT_EQ(shown->text(), fresh.text()) << name;
            EXPECT_EQ(shown->isVisible(), fresh.isVisible()) << name;
        }
    }

    // Every key of the bar once, each to the window with the keyboard focus
    // on its selected tab: an enabled item runs once, a disabled one never.
    // Closing, minimizing, full screen and printing (a dialog) change the
    // window under the test: their keys are fired only where disabled.
    void fireEveryKey(TabGroupWindow &group)
    {
        static const QSet<QString> disruptive{"menu.file.close", "menu.window.minimize", "menu.view.enterFullScreen",
                                              "menu.file.print"};
        for (QAction *action : MainMenuBuilder::allItems(*group.menuBar())) {
            if (action->shortcut().isEmpty())
                continue;
            const bool enabled = action->isEnabled();
            if (enabled && disruptive.contains(action->objectName()))
                continue;
            int triggered = 0;
            const QMetaObject::Connection counter =
                QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
            group.selectedWindow()->setFocus();
            const QKeyCombination key = action->shortcut()[0];
            QTest::keyClick(&group, key.key(), key.keyboardModifiers());
            QObject::disconnect(counter);
            EXPECT_EQ(triggered, enabled ? 1 : 0)
                << action->objectName().toStdString() << " " << action->shortcut().toString().toStdString();
            group.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&group));
        }
    }

    QTemporaryDir dir;
    test::FakeMainMenuHost host;
    // A list of its own: the files the windows open do not join it.
    const std::unique_ptr<UserDefaults> recentDefaults = UserDefaults::makeInMemory();
    RecentDocumentsStore recentDocuments{*recentDefaults, RecentDocumentsStore::applicationMaximumCount, nullptr};
    std::unique_ptr<MainMenuCoordinator> coordinator;
    std::unique_ptr<ViewerWindowManager> manager;
};

TEST_F(MainMenuRealDisplayTest, ADocumentWindowsMenusFollowItAndTheirKeysDoOnlyWhatIsEnabled)
{
    const QString md = write("notes.md", "# Notes\n\nSome *text*.\n\n## More\n\nLines.\n");
    ViewerWindowController *viewer = openLoaded(md);
    ASSERT_TRUE(viewer);
    TabGroupWindow &group = showGroup(viewer->documentWindow());
    ASSERT_TRUE(group.menuBar());

    // What the window allows, as its menu shows it.
    EXPECT_TRUE(item(group, "menu.view.showRendered")->isChecked());
    EXPECT_FALSE(item(group, "menu.view.showSource")->isChecked());
    EXPECT_TRUE(item(group, "menu.view.showRendered")->isEnabled());
    EXPECT_FALSE(item(group, "menu.view.showDiff")->isEnabled()) << "no repository: no changes to show";
    EXPECT_FALSE(item(group, "menu.view.comparisonTarget.1")->isEnabled()) << "a plain folder compares nothing";
    EXPECT_FALSE(item(group, "menu.view.goBack")->isEnabled());
    EXPECT_FALSE(item(group, "menu.view.goForward")->isEnabled());
    EXPECT_TRUE(item(group, "menu.view.focusSidebar")->isEnabled());
    EXPECT_TRUE(item(group, "menu.view.focusContent")->isEnabled());
    EXPECT_FALSE(item(group, "menu.window.showNextTab")->isEnabled()) << "one tab";
    EXPECT_FALSE(item(group, "menu.window.mergeAllWindows")->isEnabled()) << "one window";
    EXPECT_EQ(item(group, "menu.bookmarks.add")->text(), "Add Bookmark");
    openEveryMenu(group, "document");

    // The window's state reaches its items without a menu being opened.
    viewer->perform(Command::showSource);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->isSourceMode(); }, 5000));
    EXPECT_TRUE(item(group, "menu.view.showSource")->isChecked());
    viewer->perform(Command::showRendered);

    fireEveryKey(group);
    EXPECT_TRUE(bookmarks.isBookmarked(md)) << "Ctrl+D bookmarked the document";
    EXPECT_EQ(item(group, "menu.bookmarks.add")->text(), "Remove Bookmark");
    EXPECT_TRUE(host.performed.contains(Command::open));
    EXPECT_TRUE(host.performed.contains(Command::quit));
    EXPECT_TRUE(host.performed.contains(Command::toggleHiddenFiles));

    // Help's Keyboard Shortcuts asks the application for its panel, whose
    // view lists the menu's keys first.
    item(group, "menu.help.keyboardShortcuts")->trigger();
    EXPECT_TRUE(host.performed.contains(Command::keyboardShortcuts));
    const std::unique_ptr<QWidget> made(coordinator->makeKeyboardShortcutsView());
    auto *view = qobject_cast<KeyboardShortcutsView *>(made.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->groups().constFirst().title, "File");
    EXPECT_EQ(view->groups().constLast().title, QuickOpenShortcutCatalog::section().title)
        << "quick open's field keys, as the application offers quick open";

    // The sidebar hidden: focusing it is disabled, and its key does nothing.
    if (viewer->canFocusSidebar())
        viewer->perform(Command::toggleSidebar);
    ASSERT_FALSE(viewer->canFocusSidebar());
    EXPECT_FALSE(item(group, "menu.view.focusSidebar")->isEnabled());
    group.selectedWindow()->setFocus();
    QTest::keyClick(&group, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FALSE(viewer->sidebar().view()->isAncestorOf(QApplication::focusWidget()));

    // Ctrl+W closes the tab, through the menu's item.
    QPointer<TabGroupWindow> closing(&group);
    QTest::keyClick(&group, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !closing || closing->count() == 0; }, 5000));
}

// The keys the desktops leave to applications reach the window: F9 shows
// and hides the sidebar, F11 enters and leaves full screen, and Ctrl+U
// switches between the rendered document and its source, with one View item
// per side whichever is shown.
TEST_F(MainMenuRealDisplayTest, TheDesktopsKeysAndTheSwitchKeyFireAndEachSideHasOneItem)
{
    const QString md = write("notes.md", "# Notes\n\nSome *text*.\n");
    ViewerWindowController *viewer = openLoaded(md);
    ASSERT_TRUE(viewer);
    TabGroupWindow &group = showGroup(viewer->documentWindow());
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        group.selectedWindow()->setFocus();
        QTest::keyClick(&group, key, modifiers);
    };
    const auto viewTitles = [&] {
        QStringList titles;
        for (const QAction *action : MainMenuBuilder::findMenu(*group.menuBar(), "menu.view.title")->actions()) {
            if (!action->isSeparator() && action->isVisible())
                titles << action->text();
        }
        return titles;
    };

    const bool collapsed = viewer->splitView().isSidebarCollapsed();
    press(Qt::Key_F9);
    EXPECT_EQ(viewer->splitView().isSidebarCollapsed(), !collapsed);
    press(Qt::Key_F9);
    EXPECT_EQ(viewer->splitView().isSidebarCollapsed(), collapsed);

    for (const bool source : {true, false}) {
        press(Qt::Key_U, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->isSourceMode() == source; }, 5000)) << source;
        EXPECT_EQ(item(group, "menu.view.showSource")->isChecked(), source);
        const QStringList titles = viewTitles();
        EXPECT_EQ(titles.count("Show Source"), 1) << titles.join(", ").toStdString();
        EXPECT_EQ(titles.count("Show Rendered"), 1) << titles.join(", ").toStdString();
        if (!qEnvironmentVariableIsEmpty("TANDRO_MENU_SHOTS")) {
            QAction *top = MainMenuBuilder::findMenu(*group.menuBar(), "menu.view.title")->menuAction();
            group.menuBar()->setActiveAction(top);
            ASSERT_TRUE(QTest::qWaitFor([&] { return top->menu()->isVisible(); }, 5000));
            shootMenu(source ? "keys-view-source" : "keys-view-rendered");
            top->menu()->hide();
            QTest::qWait(50);
        }
    }

    press(Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return group.isFullScreen(); }, 5000));
    press(Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !group.isFullScreen(); }, 5000));
}

// Undo, cut, paste and delete are offered where the focus can take text
// (the sidebar's filter field), not on the document, which edits nothing;
// copy and select all are offered on both.
TEST_F(MainMenuRealDisplayTest, EditingItemsAreOfferedOnlyWhereTextCanBeEdited)
{
    const QString md = write("notes.md", "# Notes\n");
    ViewerWindowController *viewer = openLoaded(md);
    ASSERT_TRUE(viewer);
    TabGroupWindow &group = showGroup(viewer->documentWindow());
    if (viewer->splitView().isSidebarCollapsed())
        viewer->perform(Command::toggleSidebar);
    QMenuBar *bar = group.menuBar();
    QAction *editTop = MainMenuBuilder::findMenu(*bar, "menu.edit.title")->menuAction();
    const auto openEditMenu = [&] {
        QMenu *menu = editTop->menu();
        // A click, which leaves the keyboard focus where it is.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(editTop).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
        shootMenu(QStringLiteral("edit-") + QLatin1String(QApplication::focusWidget()->metaObject()->className()));
        menu->hide();
        QTest::qWait(50);
    };
    const QList<Command> editing{Command::undo, Command::redo, Command::cut, Command::paste, Command::deleteSelection};
    const QList<Command> reading{Command::copy, Command::selectAll};
    const auto shown = [&](Command command) {
        return item(group, QLatin1String(CommandTable::row(command).titleKey))->isEnabled();
    };

    // The focus in the page itself.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            viewer->perform(Command::focusContentSurface);
            for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
                if (qobject_cast<QWebEngineView *>(w))
                    return true;
            }
            return false;
        },
        10000));
    openEditMenu();
    for (const Command command : editing)
        EXPECT_FALSE(shown(command)) << CommandTable::row(command).titleKey << " on the document";
    for (const Command command : reading)
        EXPECT_TRUE(shown(command)) << CommandTable::row(command).titleKey << " on the document";

    QLineEdit *filter = viewer->sidebar().view()->header()->filterField();
    ASSERT_TRUE(filter);
    viewer->sidebar().model().transient().setFilterActive(true); // the field shows and takes the focus
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == filter; }, 5000));
    // Asked while the field has the focus: opening a menu takes the focus
    // out of the field, which closes the filter when it is empty.
    for (const Command command : editing + reading)
        EXPECT_TRUE(TabGroupCommands::state(command, &group).enabled)
            << CommandTable::row(command).titleKey << " in the filter field";
}

TEST_F(MainMenuRealDisplayTest, ABlankTabsMenusOfferNoDocumentCommands)
{
    const QString md = write("notes.md", "# Notes\n");
    ManagedViewerWindow *viewer = manager->openViewer(md, {}, OpenDisposition::currentTab);
    ViewerWindowControlling *blank = manager->openBlankTab(viewer->documentWindow());
    ASSERT_TRUE(blank);
    TabGroupWindow &group = showGroup(blank->documentWindow());
    group.selectWindow(blank->documentWindow());
    ASSERT_EQ(group.count(), 2);
    auto *tab = dynamic_cast<BlankTabWindowController *>(blank);
    ASSERT_TRUE(tab);
    // A blank tab has nothing to bookmark: not even the title of the
    // bookmarked document shown before it stays.
    ASSERT_TRUE(bookmarks.add(md));
    group.selectWindow(viewer->documentWindow());
    ASSERT_EQ(item(group, "menu.bookmarks.add")->text(), "Remove Bookmark");
    group.selectWindow(blank->documentWindow());
    EXPECT_EQ(item(group, "menu.bookmarks.add")->text(), "Add Bookmark");

    for (QAction *action : MainMenuBuilder::allItems(*group.menuBar())) {
        const std::optional<Command> command = commandOf(*action);
        if (!command || CommandTable::row(*command).scope != CommandScope::document)
            continue;
        const bool expected = *command == Command::toggleSidebar && tab->splitView() != nullptr;
        EXPECT_EQ(action->isEnabled(), expected) << action->objectName().toStdString();
    }
    EXPECT_TRUE(item(group, "menu.file.close")->isEnabled());
    EXPECT_TRUE(item(group, "menu.window.showPreviousTab")->isEnabled()) << "two tabs";
    EXPECT_TRUE(item(group, "menu.window.moveTabToNewWindow")->isEnabled());
    openEveryMenu(group, "blank-tab");
    fireEveryKey(group);
    EXPECT_EQ(group.selectedWindow(), blank->documentWindow()) << "no key of a document command moved the tab";

    // Back on the document: its commands come back without opening a menu.
    group.selectWindow(viewer->documentWindow());
    EXPECT_TRUE(item(group, "menu.view.showSource")->isEnabled());
}

TEST_F(MainMenuRealDisplayTest, APdfsMenusOfferWhatAPdfAllows)
{
    auto *viewer = static_cast<ViewerWindowController *>(
        manager->openViewer(test::fixturePath("pdf/text-pages.pdf"), {}, OpenDisposition::currentTab));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewer->documentArea().store().contentState().contentRevision() > 0; }, 10000));
    TabGroupWindow &group = showGroup(viewer->documentWindow());
    EXPECT_FALSE(item(group, "menu.view.showSource")->isEnabled()) << "a PDF has no source";
    EXPECT_FALSE(item(group, "menu.view.showLineNumbers")->isEnabled());
    EXPECT_TRUE(item(group, "menu.view.zoomIn")->isEnabled());
    openEveryMenu(group, "pdf");
    fireEveryKey(group);
}

// Each tab window has its own Bookmarks menu: a bookmark added while both
// windows are open shows in both the next time they open, and the bookmark
// toggle of each follows its own window's document.
TEST_F(MainMenuRealDisplayTest, EveryWindowsBookmarksMenuListsABookmarkAddedLater)
{
    const QString first = write("first.md", "# First\n");
    const QString second = write("second.md", "# Second\n");
    auto *a = static_cast<ViewerWindowController *>(manager->openViewer(first, {}, OpenDisposition::currentTab));
    auto *b = static_cast<ViewerWindowController *>(
        manager->openViewer(second, {}, OpenDisposition::newWindow, a->documentWindow()));
    ASSERT_TRUE(a && b);
    for (ViewerWindowController *viewer : {a, b}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->documentArea().store().contentState().contentRevision() > 0; },
                                    10000));
    }
    TabGroupWindow &one = showGroup(a->documentWindow());
    TabGroupWindow &two = showGroup(b->documentWindow());
    ASSERT_NE(&one, &two);
    ASSERT_NE(one.menuBar(), two.menuBar());

    const auto openBookmarksMenu = [](TabGroupWindow &group) -> QMenu * {
        group.raise();
        group.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&group, 10000));
        QMenu *menu = MainMenuBuilder::findMenu(*group.menuBar(), MainMenuBuilder::bookmarksMenu);
        group.menuBar()->setActiveAction(menu->menuAction());
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
        return menu;
    };
    const auto titles = [](const QMenu *menu) {
        QStringList out;
        for (const QAction *action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    };
    const QStringList standing{"Add Bookmark", "Edit Bookmarks…"};
    for (TabGroupWindow *group : {&one, &two}) {
        QMenu *menu = openBookmarksMenu(*group);
        EXPECT_EQ(titles(menu), standing);
        menu->hide();
    }

    // Added from elsewhere (the manager, the command line): no window's
    // state changed, yet the window showing it offers to remove it.
    ASSERT_TRUE(bookmarks.add(second));
    EXPECT_EQ(item(one, "menu.bookmarks.add")->text(), "Add Bookmark");
    EXPECT_EQ(item(two, "menu.bookmarks.add")->text(), "Remove Bookmark");
    // Both lists follow at once, for a desktop that reads a menu before
    // saying it opens.
    for (TabGroupWindow *group : {&one, &two}) {
        const QMenu *menu = MainMenuBuilder::findMenu(*group->menuBar(), MainMenuBuilder::bookmarksMenu);
        EXPECT_TRUE(titles(menu).contains("second.md")) << titles(menu).join(", ").toStdString();
    }

    for (TabGroupWindow *group : {&one, &two}) {
        QMenu *menu = openBookmarksMenu(*group);
        const QString toggle = group == &two ? "Remove Bookmark" : "Add Bookmark";
        EXPECT_EQ(titles(menu),
                  QStringList({toggle, "Edit Bookmarks…", "-", "second.md", "-", "Remove Missing Bookmarks…"}));
        shootMenu(group == &one ? "bookmarks-first-window" : "bookmarks-second-window");
        menu->hide();
    }
    // Choosing it in the first window opens it; its toggle still acts on
    // that window's own document.
    QMenu *menu = openBookmarksMenu(one);
    menu->actions()[3]->trigger();
    menu->hide();
    EXPECT_EQ(host.openedDocuments, QStringList({second}));
    one.selectedWindow()->setFocus();
    QTest::keyClick(&one, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(bookmarks.isBookmarked(first));
    EXPECT_TRUE(bookmarks.isBookmarked(second));
    EXPECT_EQ(item(one, "menu.bookmarks.add")->text(), "Remove Bookmark");
}

} // namespace
