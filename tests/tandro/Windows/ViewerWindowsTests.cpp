// Real viewer windows: documents as tabs of one window, the keyboard's tab
// keys, the toolbar and the sidebar beside the document.
// TANDRO_WINDOWS_SHOTS=<folder> saves screenshots for a person to look at.
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/GitIndexing/BaseDirectoryDescriptor.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaceStack.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/ViewerContentView.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatusReader.h"
#include "tandro/Git/GitStatusStore.h"
#include "tandro/Git/RecentRepositoryRecorder.h"
#include "tandro/Menus/MainMenuCoordinator.h"
#include "tandro/Sidebar/SidebarGitStatus.h"
#include "tandro/Sidebar/SidebarListingCoordinator.h"
#include "tandro/SidebarViews/FileListItemModel.h"
#include "tandro/SidebarViews/FileListView.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/ZoomStore.h"
#include "tandro/ViewerViews/ReferenceContextMenu.h"
#include "tandro/Windows/BlankTabView.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowControllerHost.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tests/support/InMemoryServices.h"
#include "tests/tandro/Git/GitTestRepository.h"
#include "tests/tandro/Menus/MenuFakes.h"
#include "tests/tandro/Windows/WindowDrops.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace tandro;

namespace {

// Drives real viewer windows through the window manager and checks how tabs, toolbar, sidebar,
// page and git status keep in step. A test writes files into a temporary folder, opens them, and
// waits on the event loop, because loading, folder listings and git lookups finish later than the
// call that starts them. It then reads the toolbar, the store, the sidebar model or the page
// itself. Preferences and bookmarks come from in-memory services shared by the windows of one
// test. Windows have to be gone before the manager and before the services they point at; tests
// that bring services of their own tear down early for that reason. The split view is also tested
// alone.
class ViewerWindowsTest : public ::testing::Test, protected test::InMemoryServices {
protected:
    // The manager takes its services here, so a test that puts another status store or file index
    // into git has to build the manager again afterwards.
    ViewerWindowsTest() { manager = makeViewerWindowManager(stores, git); }
    ~ViewerWindowsTest() override
    {
        // Gathered first: a window takes its menus (top-level popups) along.
        QList<TabGroupWindow *> groups;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *group = qobject_cast<TabGroupWindow *>(top))
                groups.append(group);
        }
        // The windows go first and the manager after them, so no window is left open whose manager
        // is already gone.
        qDeleteAll(groups);
        manager.reset();
        // Tabs closed during the test are deleted on a later turn: let that
        // happen while the services they point at still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Writes into the temporary folder and returns the full path. The file is closed on return, so
    // its content is complete for the next step. An existing file is replaced, which tests use to
    // play a save; folders in the name must exist already.
    QString write(const QString &name, const QByteArray &text)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    // Declared before the manager and therefore destroyed after it, so the files are still on disk
    // while the manager goes away.
    QTemporaryDir dir;
    std::unique_ptr<ViewerWindowManager> manager;
};

// What a script returns in a window's page, as text; empty when the page did
// not answer.
QString pageScript(ViewerWindowController &controller, const QString &script)
{
    // The web view or its page may not exist yet right after a window opens. The result is empty
    // then, so callers that poll simply ask again on the next turn.
    const QPointer<QWebEngineView> view = controller.documentArea().documentCommands().surfaces().web().webView();
    auto *page = view ? qobject_cast<ViewerWebPage *>(view->page()) : nullptr;
    if (!page)
        return {};
    // Shared: an answer later than the wait must not write to a finished call.
    auto text = std::make_shared<std::optional<QString>>();
    // The result is kept as text, so a script that returns true gives "true". That is what the
    // callers compare with, and it keeps a page that did not answer apart from one that answered
    // no.
    page->callScript(script, [text](const ScriptCallResult &result) { *text = result.value.toString(); });
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return text->has_value(); }, 5000);
    return text->value_or(QString());
}

// True for the container itself and for its descendants, and false when either pointer is null.
// Web engine views give the keyboard to an inner widget, so comparing the focused widget with the
// view directly would miss it.
bool isInside(const QWidget *widget, const QWidget *container)
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

TEST_F(ViewerWindowsTest, ThreeFilesOpenAsThreeTabsThatTheKeyboardSwitchesAndCloses)
{
    const QString md = write("notes.md", "# Notes\n\nSome *text* to read.\n");
    const QString csv = write("table.csv", "name,count\napples,3\npears,5\n");
    const QString code = write("script.py", "def main():\n    return 42\n");
    // Makes new windows start with the sidebar open. It has to be set before the window is opened,
    // because it decides the starting state and does not move an existing sidebar.
    defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    ManagedViewerWindow *first = manager->openViewer(md, {}, OpenDisposition::currentTab);
    ASSERT_TRUE(first);
    ViewerDocumentWindow *anchor = first->documentWindow();
    // The last argument names a window of the group that the new tab should join. Both tabs are
    // opened behind the first, which is still the selected one in the checks below.
    manager->openViewer(csv, {}, OpenDisposition::newTab, anchor);
    manager->openViewer(code, {}, OpenDisposition::newTab, anchor);
    TabGroupWindow *group = TabGroupWindow::groupOf(anchor);
    ASSERT_TRUE(group);
    group->resize(1100, 720);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    QStringList titles;
    for (ViewerDocumentWindow *window : group->windows())
        titles.append(window->windowTitle());
    EXPECT_EQ(titles, (QStringList{"notes.md", "table.csv", "script.py"}));
    EXPECT_EQ(group->selectedWindow(), anchor);
    EXPECT_EQ(group->windowFilePath(), md);
    test::shootWindowLightAndDark(*group, "three-tabs");

    // On a real display (the suite also runs under Xvfb, without a window
    // manager) the keys go where a person's would: to the focused widget of
    // the active window.
    group->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    const auto press = [&](Qt::Key key) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == group ? focus : group, key, Qt::ControlModifier);
    };
    // Starting on the first tab, Ctrl+Tab leads to table.csv and Ctrl+Page Down to script.py.
    // Ctrl+W then closes script.py, so two tabs are left.
    press(Qt::Key_Tab);
    EXPECT_EQ(group->selectedWindow()->windowTitle(), "table.csv");
    EXPECT_EQ(group->windowTitle(), "table.csv");
    press(Qt::Key_PageDown);
    EXPECT_EQ(group->selectedWindow()->windowTitle(), "script.py");
    press(Qt::Key_W);
    ASSERT_EQ(group->count(), 2);
    // A closed file must no longer count as open, or a later request for it would be sent to a
    // window that is gone.
    EXPECT_FALSE(manager->hasReusableWindow(code));
    EXPECT_TRUE(manager->hasReusableWindow(csv));

    // Ctrl+T: a blank tab, selected.
    press(Qt::Key_T);
    ASSERT_EQ(group->count(), 3);
    EXPECT_EQ(group->selectedWindow()->controller()->windowRole(), ViewerWindowControlling::Role::blankTab);
    test::shootWindowLightAndDark(*group, "blank-tab");
}

// A tab's close button closes its own tab, also when another tab is selected
// and after the tabs were reordered.
TEST_F(ViewerWindowsTest, ACloseButtonClosesItsOwnTab)
{
    const QStringList files{write("one.md", "# One\n"), write("two.md", "# Two\n"), write("three.md", "# Three\n")};
    ManagedViewerWindow *first = manager->openViewer(files[0], {}, OpenDisposition::currentTab);
    ASSERT_TRUE(first);
    ViewerDocumentWindow *anchor = first->documentWindow();
    manager->openViewer(files[1], {}, OpenDisposition::newTab, anchor);
    manager->openViewer(files[2], {}, OpenDisposition::newTab, anchor);
    TabGroupWindow *group = TabGroupWindow::groupOf(anchor);
    ASSERT_TRUE(group);
    group->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    auto *tabBar = group->findChild<QTabBar *>();
    ASSERT_TRUE(tabBar);
    // The style decides whether close buttons sit on the left or the right of a tab, and a tab bar
    // answers null for the side without one. Asking the style keeps the test independent of the
    // platform.
    const auto side =
        QTabBar::ButtonPosition(tabBar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tabBar));
    const auto titles = [&] {
        QStringList out;
        for (ViewerDocumentWindow *window : group->windows())
            out.append(window->windowTitle());
        return out;
    };
    // Looks the tab up by its title on each call, because closing and moving change the indexes.
    // The assertion inside returns from this helper alone; the checks that follow a call still
    // run.
    const auto clickCloseOf = [&](const QString &title) {
        for (int i = 0; i < tabBar->count(); ++i) {
            if (tabBar->tabText(i) != title)
                continue;
            auto *button = qobject_cast<QAbstractButton *>(tabBar->tabButton(i, side));
            ASSERT_TRUE(button);
            EXPECT_FALSE(button->accessibleName().isEmpty());
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        ADD_FAILURE() << "no tab " << title.toStdString();
    };

    // Selects a tab other than the one about to be closed. A close button that acted on the
    // selected tab would remove one.md here, and the two checks below would catch it.
    group->selectWindow(anchor);
    clickCloseOf("two.md");
    EXPECT_EQ(titles(), (QStringList{"one.md", "three.md"}));
    EXPECT_EQ(group->selectedWindow(), anchor);

    manager->openViewer(files[1], {}, OpenDisposition::newTab, anchor);
    ASSERT_EQ(titles(), (QStringList{"one.md", "three.md", "two.md"}));
    // Moves the first tab to the last place, so one, three, two becomes three, two, one. The check
    // after it shows that the group's list of windows follows the tab bar, which closing by
    // position depends on.
    tabBar->moveTab(0, 2);
    ASSERT_EQ(titles(), (QStringList{"three.md", "two.md", "one.md"}));
    group->selectWindow(anchor);
    clickCloseOf("three.md");
    EXPECT_EQ(titles(), (QStringList{"two.md", "one.md"}));
    EXPECT_EQ(group->selectedWindow(), anchor);
}

TEST_F(ViewerWindowsTest, ToolbarButtonsCarryTheirNamesAndFollowTheDocument)
{
    const QString md = write("notes.md", "# Notes\n\nText.\n");
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(md, {}, OpenDisposition::currentTab));
    ASSERT_TRUE(controller->toolbar());
    ViewerToolbarController &toolbar = *controller->toolbarController();
    const auto button = [&](const QString &identifier) {
        return qobject_cast<QToolButton *>(toolbar.control(identifier));
    };
    QStringList names;
    for (const QString &identifier : toolbar.itemIdentifiers()) {
        if (!identifier.isEmpty())
            names.append(toolbar.control(identifier)->accessibleName());
    }
    EXPECT_EQ(names, (QStringList{"Show or Hide Sidebar", "Back", "Forward", "Show Line Numbers", "View",
                                  "Show Changes", "Side by Side Changes", "Add Bookmark"}));
    // A content revision above zero means that the first load has finished. The toolbar is
    // refreshed after that, so the segments are judged for the loaded document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->documentArea().store().contentState().contentRevision() > 0; },
                                10000));
    controller->refreshToolbar();
    QToolButton *source =
        toolbar.control(ViewerToolbarController::modeToggleItem)->findChild<QToolButton *>("modeSource");
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isEnabled());
    source->click();
    // No wait is needed: the real window changes its mode during the click and brings its toolbar
    // up to date at once.
    EXPECT_TRUE(source->isChecked());
    EXPECT_EQ(controller->documentArea().store().displayMode(), ViewerDisplayMode::source);
    EXPECT_FALSE(button(ViewerToolbarController::backItem)->isEnabled());

    // The bookmark slot reflects the shared bookmarks.
    QToolButton *bookmark = button(ViewerToolbarController::bookmarkItem);
    EXPECT_TRUE(bookmark->isEnabled());
    bookmark->click();
    // The click goes through the toolbar and the next command straight to the window. Both have to
    // reach the same bookmarks, so the second undoes the first and the button follows without a
    // refresh from the test.
    EXPECT_TRUE(bookmarks.isBookmarked(md));
    EXPECT_EQ(bookmark->accessibleName(), "Remove Bookmark");
    EXPECT_TRUE(controller->perform(Command::toggleBookmark));
    EXPECT_FALSE(bookmarks.isBookmarked(md));
    EXPECT_FALSE(bookmark->isChecked());

    // A later request for the same file brings its display options along.
    CLIOpenOptions options;
    options.showLineNumbers = true;
    options.showSidebar = true;
    // The file is already shown, so the request returns the existing window and applies its
    // options there instead of opening a second one.
    EXPECT_EQ(manager->openViewer(md, options, OpenDisposition::currentTab), controller);
    EXPECT_TRUE(controller->documentArea().store().lineNumbersSetting().isEnabled());
    EXPECT_FALSE(controller->splitView().isSidebarCollapsed());

    // Switching the file retitles the window and moves it to the file's key.
    const QString other = write("other.md", "# Other\n");
    controller->switchFile(other);
    // The title changes once the switch has gone through, so this waits for it. The lookups by
    // file and the back button are checked after that: the new file is found, the old one is not,
    // and there is now an entry to go back to.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowTitle() == "other.md"; }, 5000));
    EXPECT_TRUE(manager->hasReusableWindow(other));
    EXPECT_FALSE(manager->hasReusableWindow(md));
    EXPECT_TRUE(button(ViewerToolbarController::backItem)->isEnabled());
}

TEST_F(ViewerWindowsTest, ANewWindowStartsWithTheDisplayTheRequestAsksFor)
{
    const QString md = write("notes.md", "# Notes\n\nOne.\n\nTwo.\n\nThree.\n");
    struct Case {
        const char *name;
        CLIOpenOptions options;
        bool storedLineNumbers;
        ViewerDisplayMode mode;
        bool lineNumbers;
        GitComparisonTarget target;
        std::optional<int> line;
    };
    // Lets a table row set a few option fields in place. Fields left alone stay unset, which means
    // the request does not ask for anything there.
    const auto options = [](auto fill) {
        CLIOpenOptions o;
        fill(o);
        return o;
    };
    // The row for HEAD sets mode and target together, while the others keep the parent branch. The
    // last row works against a stored setting: line numbers are stored as on, the request says
    // off, and the window shows them off while the stored value stays on.
    const Case cases[] = {
        {"nothing asked", {}, false, ViewerDisplayMode::rendered, false, GitComparisonTarget::parentBranch, {}},
        {"source with line numbers at a line", options([](CLIOpenOptions &o) {
             o.displayMode = CLIDisplayModeOption::source;
             o.showLineNumbers = true;
             o.line = 5;
         }),
         false, ViewerDisplayMode::source, true, GitComparisonTarget::parentBranch, 5},
        {"diff against HEAD",
         options([](CLIOpenOptions &o) {
             o.displayMode = CLIDisplayModeOption::diff;
             o.comparisonTarget = CLIComparisonTargetOption::head;
         }),
         false,
         ViewerDisplayMode::diff,
         false,
         GitComparisonTarget::head,
         {}},
        {"line numbers turned off for this window only",
         options([](CLIOpenOptions &o) { o.showLineNumbers = false; }),
         true,
         ViewerDisplayMode::rendered,
         false,
         GitComparisonTarget::parentBranch,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the window opens, because a new window takes its starting state from this
        // setting when the request is silent.
        defaults->setBool(QStringLiteral("ShowLineNumbers"), c.storedLineNumbers);
        auto *controller =
            static_cast<ViewerWindowController *>(manager->openViewer(md, c.options, OpenDisposition::newWindow));
        ASSERT_TRUE(controller);
        ViewerStore &store = controller->documentArea().store();
        EXPECT_EQ(store.displayMode(), c.mode);
        EXPECT_EQ(store.lineNumbersSetting().isEnabled(), c.lineNumbers);
        EXPECT_EQ(store.comparisonTarget(), c.target);
        // Reduces the reveal request to its line number, so a row without a line can be compared
        // as "nothing to reveal".
        EXPECT_EQ(store.revealLineRequest() ? std::optional<int>(store.revealLineRequest()->line) : std::nullopt,
                  c.line);
        // An override is the window's: the stored setting stays.
        EXPECT_EQ(defaults->boolValue(QStringLiteral("ShowLineNumbers")), c.storedLineNumbers);
        auto *lineNumbers = qobject_cast<QToolButton *>(
            controller->toolbarController()->control(ViewerToolbarController::lineNumbersItem));
        EXPECT_EQ(lineNumbers->isChecked(), c.lineNumbers);
        controller->documentWindow()->closeWindow();
    }
}

// A link to a heading of another file opened in a new tab or window shows
// that heading there, as it does opened in the link's own tab.
TEST_F(ViewerWindowsTest, ALinkWithAFragmentOpenedElsewhereAsksForItsHeading)
{
    const QString readme = write("README.md", "# Read me\n\n[usage](guide.md#usage)\n");
    const QString guide = write("guide.md", "# Guide\n\n## Usage\n\nHow.\n");
    struct Case {
        const char *name;
        QString href;
        OpenDisposition disposition;
        QString fragment; // empty: nothing to reveal
    };
    // The fragment is expected just as the link spells it, so "caf%C3%A9" stays percent-encoded up
    // to the reveal request. A link without a fragment must leave no request behind.
    const Case cases[] = {
        {"a new tab", "guide.md#usage", OpenDisposition::newTab, "usage"},
        {"a new window", "guide.md#caf%C3%A9", OpenDisposition::newWindow, "caf%C3%A9"},
        {"no fragment", "guide.md", OpenDisposition::newTab, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *source =
            static_cast<ViewerWindowController *>(manager->openViewer(readme, {}, OpenDisposition::newWindow));
        ASSERT_TRUE(source);
        // Sends the signal that the renderer gives for an activated link, so the test covers what
        // follows a click without needing the page to be drawn.
        emit source->documentArea().contentView().surfaceStack().webView().renderer().referenceActivated(c.href,
                                                                                                         c.disposition);
        ViewerWindowController *opened = nullptr;
        // The new window appears later, so the controllers are searched again on each turn. Paths
        // are compared by key, because two spellings may name the same file.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (ViewerWindowControlling *controller : manager->allControllers()) {
                    if (controller->currentFilePath() && pathKey(*controller->currentFilePath()) == pathKey(guide))
                        opened = static_cast<ViewerWindowController *>(controller);
                }
                return opened != nullptr;
            },
            5000));
        EXPECT_NE(opened, source);
        // Opening the link elsewhere must leave the window with the link on its own file.
        EXPECT_EQ(source->documentArea().store().pendingPath(), readme);
        const std::optional<LineRevealRequest> request = opened->documentArea().store().revealLineRequest();
        if (c.fragment.isEmpty()) {
            EXPECT_FALSE(request.has_value());
        } else {
            ASSERT_TRUE(request.has_value());
            EXPECT_EQ(request->fragment, c.fragment);
            EXPECT_EQ(request->pathKey, pathKey(guide));
        }
        // Both gone before the next case: its link opens a window of its own.
        const QPointer<ViewerDocumentWindow> openedWindow = opened->documentWindow();
        const QPointer<ViewerDocumentWindow> sourceWindow = source->documentWindow();
        openedWindow->closeWindow();
        sourceWindow->closeWindow();
        // A closed window is deleted on a later turn of the event loop. The pending deletions are
        // sent from inside the condition, and the guarded pointers become null once they have
        // happened.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !openedWindow && !sourceWindow;
            },
            5000));
    }
}

TEST_F(ViewerWindowsTest, AReusedWindowListsItsSidebarAsTheRequestAsksWithoutStoringIt)
{
    const QString md = write("a.md", "# A\n");
    write("z.md", "# Z\n");
    write(".hidden.md", "# Hidden\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("m"));
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(md, {}, OpenDisposition::currentTab));
    FileListModel &model = controller->sidebar().model();
    const auto names = [&] {
        QStringList result;
        for (const FileListEntry &entry : model.entries())
            result.append(QFileInfo(entry.url).fileName());
        return result;
    };
    // Four things lie in the folder, but the dot file is not listed by default, so the first
    // listing is complete at three entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.entries().size() == 3; }, 10000));
    EXPECT_EQ(names(), (QStringList{"m", "a.md", "z.md"}));
    // An unset field means that the request says nothing about it, so the window keeps what it
    // has. In the second step the order is still alphabetical from the first, which puts the
    // folder m between a.md and z.md.
    struct Step {
        const char *name;
        std::optional<CLISortOrderOption> sortOrder;
        std::optional<bool> showHiddenFiles;
        QStringList listed;
    };
    const Step steps[] = {
        {"alphabetical", CLISortOrderOption::alphabetical, {}, {"a.md", "m", "z.md"}},
        {"hidden files shown", {}, true, {".hidden.md", "a.md", "m", "z.md"}},
        {"both back", CLISortOrderOption::foldersFirst, false, {"m", "a.md", "z.md"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        CLIOpenOptions options;
        options.sortOrder = step.sortOrder;
        options.showHiddenFiles = step.showHiddenFiles;
        ASSERT_EQ(manager->openViewer(md, options, OpenDisposition::currentTab), controller);
        EXPECT_TRUE(QTest::qWaitFor([&] { return names() == step.listed; }, 10000)) << names().join(' ').toStdString();
    }
    // The sort order and the hidden files were changed for this window alone, so neither setting
    // may have been written.
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("ShowHiddenFiles")));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("SidebarSortOrder")));
}

TEST_F(ViewerWindowsTest, AReusedWindowTakesTheRequestsDisplayAndItsSidebarAsAsked)
{
    const QString md = write("notes.md", "# Notes\n\nOne.\n\nTwo.\n\nThree.\n");
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(md, {}, OpenDisposition::currentTab));
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->splitView().resolvedSidebarCollapsed());
    // The generation of the listing changes when the folder is listed anew. Comparing it before
    // and after a request tells a new listing apart from an unchanged one even when the rows come
    // out the same.
    const SidebarListingCoordinator &listing = controller->sidebar().navigator().listing();
    const auto options = [](auto fill) {
        CLIOpenOptions o;
        fill(o);
        return o;
    };
    // The rows build on each other. The third leaves the sidebar open, so the fourth shows that a
    // request for a closed sidebar wins although showing it is forced. Moving a row changes what
    // the next one starts from.
    struct Case {
        const char *name;
        CLIOpenOptions options;
        bool forceSidebarVisible;
        bool collapsed;
        bool listedAgain;
    };
    // In turn on the same window.
    const Case cases[] = {
        {"nothing asked", {}, false, true, false},
        {"hidden files as they are: no new listing", options([](CLIOpenOptions &o) { o.showHiddenFiles = false; }),
         false, true, false},
        {"a forced sidebar shows", {}, true, false, false},
        {"the request's sidebar wins over forcing", options([](CLIOpenOptions &o) { o.showSidebar = false; }), true,
         true, false},
        {"a sort order lists again even when unchanged",
         options([](CLIOpenOptions &o) { o.sortOrder = CLISortOrderOption::foldersFirst; }), false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 generation = listing.generation();
        // The null anchor and the tab placement are passed along to reach the last argument, which
        // forces the sidebar to show.
        ASSERT_EQ(manager->openViewer(md, c.options, OpenDisposition::currentTab, nullptr, NewTabPlacement::end,
                                      c.forceSidebarVisible),
                  controller);
        EXPECT_EQ(controller->splitView().resolvedSidebarCollapsed(), c.collapsed);
        EXPECT_EQ(listing.generation() != generation, c.listedAgain);
    }

    // The mode, the line and the line numbers reach the window, not the
    // stored settings.
    ViewerStore &store = controller->documentArea().store();
    CLIOpenOptions source;
    source.displayMode = CLIDisplayModeOption::source;
    source.line = 3;
    source.showLineNumbers = true;
    ASSERT_EQ(manager->openViewer(md, source, OpenDisposition::currentTab), controller);
    EXPECT_EQ(store.displayMode(), ViewerDisplayMode::source);
    ASSERT_TRUE(store.revealLineRequest());
    EXPECT_EQ(store.revealLineRequest()->line, 3);
    EXPECT_TRUE(store.lineNumbersSetting().isEnabled());
    EXPECT_FALSE(defaults->optionalBool(QStringLiteral("ShowLineNumbers")).has_value());
}

TEST_F(ViewerWindowsTest, TheDiffFollowsWhatTheSidebarKnowsAboutGit)
{
    const QString md = write("notes.md", "# Notes\n");
    const QString folder = QFileInfo(md).absolutePath();
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(md, {}, OpenDisposition::currentTab));
    FileListModel &model = controller->sidebar().model();
    auto *diffButton =
        qobject_cast<QToolButton *>(controller->toolbarController()->control(ViewerToolbarController::diffItem));
    ViewerStore &store = controller->documentArea().store();

    // A folder in no repository: once the sidebar found that out, there is
    // no diff to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.baseDirectory().has_value(); }, 10000));
    EXPECT_EQ(model.baseDirectory()->kind, BaseDirectoryDescriptor::Kind::plainFolder);
    EXPECT_FALSE(diffButton->isEnabled());
    EXPECT_FALSE(controller->perform(Command::toggleDiff));
    EXPECT_FALSE(showsDiff(store.displayMode()));

    // Builds what the sidebar knows about the repository. Without a file status the repository is
    // known and the file is unchanged, which is different from passing no status at all, where
    // nothing is known yet.
    const auto status = [&](std::optional<GitFileStatus> file) {
        SidebarGitStatus result;
        result.repositoryRootKey = pathKey(folder);
        if (file)
            result.files.insert(pathKey(md), *file);
        return result;
    };
    GitFileStatus modified;
    modified.worktreeChange = GitFileStatus::Change::modified;
    const BaseDirectoryDescriptor repository{BaseDirectoryDescriptor::Kind::repository, folder};
    struct Case {
        const char *name;
        std::optional<BaseDirectoryDescriptor> base;
        std::optional<SidebarGitStatus> status;
        bool diffAllowed;
    };
    // Missing knowledge does not forbid the diff: with no base directory, or a repository without
    // a status, it is still allowed. It is refused once the folder is known to be outside a
    // repository or the file is known to be unchanged.
    const Case cases[] = {
        {"changed", repository, status(modified), true},
        {"unchanged", repository, status(std::nullopt), false},
        {"not known yet", std::nullopt, std::nullopt, true},
        {"no repository", BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::plainFolder, folder}, std::nullopt,
         false},
        {"repository without a status yet", repository, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.setBaseDirectory(c.base);
        model.setGitStatus(c.status);
        // No refresh is called after the model changed, so this also checks that the toolbar
        // follows the sidebar's model by itself.
        EXPECT_EQ(diffButton->isEnabled(), c.diffAllowed);
        EXPECT_EQ(controller->perform(Command::toggleDiff), c.diffAllowed);
        EXPECT_EQ(showsDiff(store.displayMode()), c.diffAllowed);
        if (c.diffAllowed) {
            EXPECT_TRUE(diffButton->isChecked());
            // Leaves the diff again so that the next row starts from a plain mode. In the refused
            // rows the mode did not change and there is nothing to undo.
            ASSERT_TRUE(controller->perform(Command::toggleDiff));
            EXPECT_FALSE(diffButton->isChecked());
        }
    }
}

TEST_F(ViewerWindowsTest, EditingTheShownFileBringsItsGitStatusUpToDate)
{
    test::GitScratch scratch;
    scratch.makeRepository("repo", {{"notes.md", "# Notes\n"}, {"other.md", "# Other\n"}});
    const QString md = scratch.path("repo/notes.md");
    const auto fileReader = std::make_shared<const DefaultFileReader>();
    // The real reader, noting the saved files it is asked to read alone.
    struct NotingReader final : GitStatusReading {
        explicit NotingReader(std::shared_ptr<const GitStatusReader> reader) : reader(std::move(reader)) {}
        std::optional<GitStatusSnapshot> status(const QString &root, GitComparisonTarget target) const override
        {
            return reader->status(root, target);
        }
        std::optional<QDateTime> indexFingerprint(const QString &root) const override
        {
            return reader->indexFingerprint(root);
        }
        // The lock covers just the noting of the files; the real read runs outside it. Tests may
        // thus ask for the list while a read is still going on.
        std::optional<GitWorktreeUpdate> worktreeUpdate(const QString &root, const QStringList &files) const override
        {
            {
                const std::lock_guard guard(lock);
                readAlone += files;
            }
            return reader->worktreeUpdate(root, files);
        }
        // Returns a copy made under the lock, since the status store may ask the reader from
        // another thread while the test is looking.
        QStringList filesReadAlone() const
        {
            const std::lock_guard guard(lock);
            return readAlone;
        }
        std::shared_ptr<const GitStatusReader> reader;
        // Mutable, because the reading interface is const and the notes have to be written from
        // inside it.
        mutable std::mutex lock;
        mutable QStringList readAlone;
    };
    const auto reader = std::make_shared<const NotingReader>(
        std::make_shared<const GitStatusReader>(std::make_shared<const GitRepository>(fileReader),
                                                std::make_shared<const GitComparisonBaseResolver>(), fileReader));
    // Lives in this test's body and is handed on as a plain pointer. The manager is built anew
    // after it is set, and windows and manager have to be gone before the body ends.
    GitStatusStore statusStore(
        reader, [index = fileIndex](const QString &directory) { return index->repositoryRootForDirectory(directory); });
    git.statusStore = &statusStore;
    manager = makeViewerWindowManager(stores, git);
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(md, {}, OpenDisposition::currentTab));
    FileListModel &model = controller->sidebar().model();
    ViewerStore &store = controller->documentArea().store();
    auto *diffButton =
        qobject_cast<QToolButton *>(controller->toolbarController()->control(ViewerToolbarController::diffItem));
    // False both when no status has arrived and when the file has no change in the worktree. The
    // test first waits for a status, so the false that follows means unchanged.
    const auto changed = [&] {
        const std::optional<GitFileStatus> status =
            model.gitStatus() ? model.gitStatus()->fileStatus(pathKey(md)) : std::nullopt;
        return status && status->worktreeChange.has_value();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model.gitStatus().has_value() && store.contentState().contentRevision() > 0; }, 20000));
    EXPECT_FALSE(changed());
    EXPECT_FALSE(diffButton->isEnabled());

    // Noted before the file is written. Taken afterwards, it could already be the number of the
    // reload, and the wait below would never see it grow.
    const qint64 revision = store.contentState().contentRevision();
    scratch.write("repo/notes.md", "# Notes\n\nEdited.\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.contentState().contentRevision() > revision; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(changed, 10000));
    EXPECT_TRUE(diffButton->isEnabled());
    // The finished save had the file read alone, besides the reload's whole
    // read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList files = reader->filesReadAlone();
            return std::any_of(files.begin(), files.end(),
                               [&](const QString &file) { return pathKey(file) == pathKey(md); });
        },
        10000));

    // The fixture's destructor runs after this body, when the local status store is already gone.
    // The windows, the manager and the pending deletions are therefore dealt with here.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<TabGroupWindow *>(top))
            delete top;
    }
    manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ViewerWindowsTest, TheDiffLayoutToggleRefreshesItsOwnToolbarAndThenEveryWindow)
{
    // Files changed in a repository: the diff may be shown.
    test::GitScratch scratch;
    scratch.makeRepository(
        "repo", {{"first.py", "def first():\n    return 0\n"}, {"second.py", "def second():\n    return 0\n"}});
    // The repository holds the first versions and the edits come afterwards, so both files count
    // as changed and a diff of them may be shown.
    scratch.write("repo/first.py", "def first():\n    return 1\n");
    scratch.write("repo/second.py", "def second():\n    return 2\n");
    const QString first = scratch.path("repo/first.py");
    const QString second = scratch.path("repo/second.py");
    auto *a = static_cast<ViewerWindowController *>(manager->openViewer(first, {}, OpenDisposition::currentTab));
    auto *b = static_cast<ViewerWindowController *>(
        manager->openViewer(second, {}, OpenDisposition::newTab, a->documentWindow()));
    ASSERT_NE(a, b);
    // Brings both tabs into diff mode and waits until the layout may be toggled, because the
    // command is refused outside a diff. The refresh then puts the buttons into a known state.
    for (ViewerWindowController *controller : {a, b}) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return controller->documentArea().store().contentState().contentRevision() > 0; }, 10000));
        controller->documentArea().presenter().setDisplayMode(ViewerDisplayMode::diff);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->capabilities().canToggleDiffLayout; }, 10000));
        controller->refreshToolbar();
    }
    const auto layoutButton = [](ViewerWindowController *controller) {
        return qobject_cast<QToolButton *>(
            controller->toolbarController()->control(ViewerToolbarController::diffLayoutItem));
    };
    ASSERT_FALSE(layoutButton(a)->isChecked());

    // Without a delegate the window still brings its own toolbar up to date.
    a->setDelegate(nullptr);
    // With no delegate there is nobody to tell the other windows. The shared preference still
    // changes, and the window's own button must follow it.
    ASSERT_TRUE(a->perform(Command::toggleDiffLayout));
    EXPECT_EQ(diffPreference.layout(), ViewerDiffBridge::Layout::sideBySide);
    EXPECT_TRUE(layoutButton(a)->isChecked());

    // Through the delegate every window follows.
    ASSERT_TRUE(b->delegate());
    // Toggles the same shared preference back from side by side to inline. The command goes to b,
    // yet the button of a must change as well, and only the delegate can bring that about.
    ASSERT_TRUE(b->perform(Command::toggleDiffLayout));
    EXPECT_EQ(diffPreference.layout(), ViewerDiffBridge::Layout::inlineLayout);
    EXPECT_FALSE(layoutButton(a)->isChecked());
    EXPECT_FALSE(layoutButton(b)->isChecked());

    // Outside a diff the command does nothing.
    b->documentArea().presenter().setDisplayMode(ViewerDisplayMode::source);
    EXPECT_FALSE(b->perform(Command::toggleDiffLayout));
    // The refused command must also leave the preference alone, or the layout of other windows
    // would change from a window that shows no diff.
    EXPECT_EQ(diffPreference.layout(), ViewerDiffBridge::Layout::inlineLayout);
}

// `--line` for a file shown as a diff: the window shows its source, its
// toolbar says so, and the page brings the line of the source into view, not
// a line of the diff it showed before.
TEST_F(ViewerWindowsTest, ALineForAFileShownAsADiffIsRevealedInItsSource)
{
    test::GitScratch scratch;
    QByteArray text;
    for (int line = 1; line <= 300; ++line)
        text += "Line " + QByteArray::number(line) + " of the notes.\n\n";
    scratch.makeRepository("repo", {{"notes.md", text}});
    text.replace("Line 5 of", "Line five of");
    scratch.write("repo/notes.md", text);
    const QString md = scratch.path("repo/notes.md");
    CLIOpenOptions asDiff;
    asDiff.displayMode = CLIDisplayModeOption::diff;
    auto *controller =
        static_cast<ViewerWindowController *>(manager->openViewer(md, asDiff, OpenDisposition::currentTab));
    TabGroupWindow *group = TabGroupWindow::groupOf(controller->documentWindow());
    group->resize(1000, 640);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    ViewerStore &store = controller->documentArea().store();
    // First the store has the diff, then the page has drawn it. The request for a line has to meet
    // a page that really shows a diff, since replacing it is what the test is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.diffContent().isDiff(); }, 10000));
    // The first page of a process starts the web engine: slow on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pageScript(*controller, "return !!document.querySelector('.tdiff-row')") == "true"; }, 60000));
    const auto diffButton = [&] {
        return qobject_cast<QToolButton *>(controller->toolbarController()->control(ViewerToolbarController::diffItem));
    };
    ASSERT_TRUE(diffButton()->isChecked());

    CLIOpenOptions withLine;
    withLine.line = 401;
    withLine.displayMode = CLIDisplayModeOption::source; // as the tool implies it
    // The same window takes the request, so the mode has to change from diff to source in place.
    // The store and both toolbar buttons are checked at once, without waiting for the page.
    ASSERT_EQ(manager->openViewer(md, withLine, OpenDisposition::currentTab), controller);
    EXPECT_EQ(store.displayMode(), ViewerDisplayMode::source);
    EXPECT_FALSE(diffButton()->isChecked());
    QToolButton *sourceSegment = controller->toolbarController()
                                     ->control(ViewerToolbarController::modeToggleItem)
                                     ->findChild<QToolButton *>("modeSource");
    EXPECT_TRUE(sourceSegment->isChecked());
    // The line's row of the source view, in the middle of the view.
    const QString lineInView = "const row = document.querySelector('.tandro-line[data-line=\"401\"]');"
                               "if (!row || document.querySelector('.tdiff')) return false;"
                               "const box = row.getBoundingClientRect();"
                               "return box.top >= 0 && box.bottom <= innerHeight;";
    // The script answers false while a diff is still on the page, so a row left from it cannot
    // pass for the source line. The row has to lie wholly inside the view, which means the page
    // has scrolled to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageScript(*controller, lineInView) == "true"; }, 10000));
}

TEST_F(ViewerWindowsTest, TheKeysForLineNumbersAndDiffLayoutKeepTheToolbarsTrue)
{
    // The keys are the menu bar's.
    test::FakeMainMenuHost menuHost;
    MainMenuCoordinator menus(menuHost, {});
    menus.installMainMenu();
    test::GitScratch scratch;
    scratch.makeRepository(
        "repo", {{"first.py", "def first():\n    return 0\n"}, {"second.py", "def second():\n    return 0\n"}});
    scratch.write("repo/first.py", "def first():\n    return 1\n");
    scratch.write("repo/second.py", "def second():\n    return 2\n");
    auto *a = static_cast<ViewerWindowController *>(
        manager->openViewer(scratch.path("repo/first.py"), {}, OpenDisposition::currentTab));
    auto *b = static_cast<ViewerWindowController *>(
        manager->openViewer(scratch.path("repo/second.py"), {}, OpenDisposition::newTab, a->documentWindow()));
    // The layout command is refused outside a diff, so both tabs are put into diff mode and the
    // test waits until the toggle is allowed before sending keys.
    for (ViewerWindowController *controller : {a, b}) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return controller->documentArea().store().contentState().contentRevision() > 0; }, 10000));
        controller->documentArea().presenter().setDisplayMode(ViewerDisplayMode::diff);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->capabilities().canToggleDiffLayout; }, 10000));
        controller->refreshToolbar();
    }
    const auto button = [](ViewerWindowController *controller, const QString &item) {
        return qobject_cast<QToolButton *>(controller->toolbarController()->control(item));
    };
    TabGroupWindow *group = TabGroupWindow::groupOf(a->documentWindow());
    group->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    // The keys are sent to the group, so which tab is selected decides which window they act on.
    // The test starts from the first tab.
    ASSERT_EQ(group->selectedWindow(), a->documentWindow());
    ASSERT_FALSE(button(a, ViewerToolbarController::diffLayoutItem)->isChecked());
    ASSERT_FALSE(button(a, ViewerToolbarController::lineNumbersItem)->isChecked());

    // The shared layout: every window's toolbar follows.
    QTest::keyClick(group, Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_EQ(diffPreference.layout(), ViewerDiffBridge::Layout::sideBySide);
    EXPECT_TRUE(button(a, ViewerToolbarController::diffLayoutItem)->isChecked());
    EXPECT_TRUE(button(b, ViewerToolbarController::diffLayoutItem)->isChecked());

    // Line numbers: this window's.
    QTest::keyClick(group, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(a->documentArea().store().lineNumbersSetting().isEnabled());
    EXPECT_TRUE(button(a, ViewerToolbarController::lineNumbersItem)->isChecked());
    // The other tab must not follow: line numbers belong to a window, while the layout checked
    // above is shared by both.
    EXPECT_FALSE(button(b, ViewerToolbarController::lineNumbersItem)->isChecked());

    // And back, from the other tab.
    group->selectWindow(b->documentWindow());
    QTest::keyClick(group, Qt::Key_Backslash, Qt::ControlModifier);
    // Sent from the second tab, the key flips the shared layout back to inline, and the button of
    // the tab in the back follows too.
    EXPECT_EQ(diffPreference.layout(), ViewerDiffBridge::Layout::inlineLayout);
    EXPECT_FALSE(button(a, ViewerToolbarController::diffLayoutItem)->isChecked());
    EXPECT_FALSE(button(b, ViewerToolbarController::diffLayoutItem)->isChecked());
}

// The point at the middle of a file's row in a window's sidebar list.
QPoint rowCenter(ViewerWindowController &controller, const QString &path)
{
    // The rectangle of a row is given in the coordinates of the list's viewport, so clicks at this
    // point must be sent to the viewport and not to the list. A file without a row is reported as
    // a failure.
    SidebarListWidget *list = controller.sidebar().view()->list();
    for (int row = 0; row < list->itemModel()->rowCount(); ++row) {
        const FileListEntry *entry = list->itemModel()->entryAt(row);
        if (entry && pathKey(entry->url) == pathKey(path))
            return list->visualRect(list->itemModel()->index(row)).center();
    }
    ADD_FAILURE() << "no row for " << path.toStdString();
    return {};
}

TEST_F(ViewerWindowsTest, SidebarRowsSwitchTheFileOrOpenTabsAtTheEnd)
{
    const QString md = write("notes.md", "# Notes\n");
    const QString other = write("other.md", "# Other\n");
    const QString third = write("third.md", "# Third\n");
    defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(md, {}, OpenDisposition::currentTab));
    TabGroupWindow *group = TabGroupWindow::groupOf(controller->documentWindow());
    group->resize(1000, 640);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    FileListModel &model = controller->sidebar().model();
    // Rows can be clicked once the folder has been listed; the three entries are the files written
    // above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.entries().size() == 3; }, 10000));
    QWidget *rows = controller->sidebar().view()->list()->viewport();

    // The switch waits for the row's path to be looked up off the main thread.
    QTest::mouseClick(rows, Qt::LeftButton, {}, rowCenter(*controller, other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowTitle() == "other.md"; }, 5000));
    EXPECT_TRUE(manager->hasReusableWindow(other));
    EXPECT_EQ(model.selection().value_or(QString()), other);
    // The first file and the one switched to: a click on a row counts as a step in the history,
    // which the way back below relies on.
    EXPECT_EQ(controller->sidebar().history().entries().size(), 2);

    // Middle and Ctrl clicks open new tabs at the group's end, behind the
    // current one; each new tab shows the folder's rows at once.
    // Whether each is a file is asked off the main thread; they open in the
    // order clicked.
    QTest::mouseClick(rows, Qt::MiddleButton, {}, rowCenter(*controller, third));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, rowCenter(*controller, md));
    ASSERT_TRUE(QTest::qWaitFor([&] { return group->count() == 3; }, 5000));
    EXPECT_EQ(group->windows()[1]->windowTitle(), "third.md");
    EXPECT_EQ(group->windows()[2]->windowTitle(), "notes.md");
    // New tabs are opened behind, so neither the selected tab nor the selected row of the first
    // window may change.
    EXPECT_EQ(group->selectedWindow(), controller->documentWindow());
    auto *opened = static_cast<ViewerWindowController *>(group->windows()[1]->controller());
    // Checked without waiting, since the new tab has to start with the rows already known instead
    // of an empty list.
    EXPECT_EQ(opened->sidebar().model().entries().size(), 3);
    EXPECT_EQ(model.selection().value_or(QString()), other);

    // Back returns to the first file.
    EXPECT_TRUE(controller->perform(Command::goBack));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowTitle() == "notes.md"; }, 5000));
    EXPECT_EQ(model.selection().value_or(QString()), md);

    // A file made while the window was in the back is listed once it comes
    // to the front again.
    write("later.md", "# Later\n");
    group->selectWindow(opened->documentWindow());
    group->selectWindow(controller->documentWindow());
    QApplication::setActiveWindow(group);
    // The three files from the start and later.md make four. Selecting the other tab and coming
    // back is what has the folder listed again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.entries().size() == 4; }, 10000));
}

// Ctrl+F right after a click in the sidebar: what is typed next goes to the
// find field, not to the sidebar, which would jump through its rows by first
// letter and open them.
TEST_F(ViewerWindowsTest, FindTakesTheKeyboardFromTheSidebar)
{
    // The keys are the menu bar's.
    test::FakeMainMenuHost menuHost;
    MainMenuCoordinator menus(menuHost, {});
    menus.installMainMenu();
    const QString md = write("notes.md", "# Notes\n\nThe rules of the run.\n");
    // Its name begins with the letters typed later. If those keys went to the sidebar, it would
    // jump to this row and open it, and the check of the window title would fail.
    const QString script = write("run.sh", "echo run\n");
    defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(md, {}, OpenDisposition::currentTab));
    TabGroupWindow *group = TabGroupWindow::groupOf(controller->documentWindow());
    group->resize(1000, 640);
    group->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    FileListModel &model = controller->sidebar().model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.entries().size() == 2; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pageScript(*controller, "return document.body.innerText").contains("rules"); }, 10000));
    QWidget *view = controller->documentArea().documentCommands().surfaces().web().webView();
    SidebarListWidget *list = controller->sidebar().view()->list();
    // The keyboard has to be in the right place twice: Qt must have given it to the web view, and
    // the page must have its find field active. Either one alone would let keys go astray.
    const auto findFieldHasTheKeyboard = [&] {
        return isInside(QApplication::focusWidget(), view) &&
               pageScript(*controller, "return document.hasFocus() && "
                                       "document.activeElement?.classList.contains('tfind-input')") == "true";
    };

    // The first turn opens the bar and the second finds it open with the keyboard back in the
    // sidebar. In that second state the key has to return to the field and not close the bar.
    for (const char *when : {"the bar closed", "the bar open"}) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCenter(*controller, md));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000)) << when;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor(findFieldHasTheKeyboard, 5000)) << when;
    }
    // The keys go to the widget that now has the focus, as a person's would. The page's field must
    // then hold exactly "ru", so no letter was lost on the way.
    QTest::keyClicks(QApplication::focusWidget(), "ru");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return pageScript(*controller, "return document.querySelector('.tfind-input').value") == "ru"; }, 5000));
    EXPECT_EQ(controller->documentWindow()->windowTitle(), "notes.md");
    EXPECT_EQ(model.selection().value_or(QString()), md);

    // With the field in charge, the same command closes the bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return pageScript(*controller, "return !document.querySelector('.tbar')") == "true"; }, 5000));
    Q_UNUSED(script);
}

// Jump To in a window just opened: the jump kinds the window offers reach
// the page even when they were decided before the page could hear them.
TEST_F(ViewerWindowsTest, JumpToOpensTheJumpBarOfAWindowJustOpened)
{
    // Two kinds of document with different jump kinds: headings for Markdown and function
    // definitions for Python. The last column is the ending of the class name that the page gives
    // its jump bar.
    const struct {
        const char *name;
        const char *text;
        const char *shown; // the page has drawn the file once this is on it
        const char *bar;
    } cases[] = {
        {"outline.md", "# One\n\ntext\n\n## Two\n", "One", "heading"},
        {"tool.py", "def alpha():\n    return 1\n", "alpha", "functionDefinition"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.name, c.text);
        auto *controller =
            static_cast<ViewerWindowController *>(manager->openViewer(path, {}, OpenDisposition::newWindow));
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->documentWindow()->window()));
        // Waits until the page has drawn the file, and then asks for the jump bar at once. That is
        // the moment at which jump kinds decided too early would be missing.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pageScript(*controller, "return document.body.innerText").contains(c.shown); }, 10000));
        EXPECT_TRUE(controller->perform(Command::documentJump));
        const QString query = QStringLiteral("return !!document.querySelector('.tbar-%1')").arg(QLatin1String(c.bar));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pageScript(*controller, query) == "true"; }, 5000));
    }
}

// Pictures of a window on this repository: three tabs, the sidebar in the
// list and then the tree, with git badges.
TEST_F(ViewerWindowsTest, MenusAndWindowActionsAskTheWindowTheyActOn)
{
    // A folder in no repository: nothing to compare against.
    const QString md = write("notes.md", "# Notes\n");
    auto *plain = static_cast<ViewerWindowController *>(manager->openViewer(md, {}, OpenDisposition::currentTab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain->sidebar().model().baseDirectory().has_value(); }, 10000));
    EXPECT_EQ(plain->sidebar().model().baseDirectory()->kind, BaseDirectoryDescriptor::Kind::plainFolder);
    EXPECT_FALSE(plain->comparisonMenuState().isEnabled);
    QMenu *targets =
        qobject_cast<QToolButton *>(plain->toolbarController()->control(ViewerToolbarController::diffItem))->menu();
    ASSERT_TRUE(targets);
    emit targets->aboutToShow();
    for (QAction *item : targets->actions()) {
        // Entries of the menu that stand for no command are passed over, because their state says
        // nothing about the targets.
        if (commandOf(*item)) {
            EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
        }
    }

    // Focusing the sidebar follows whether it shows (its key is the menu
    // bar's, tested with the menus).
    EXPECT_TRUE(plain->canToggleSidebar());
    // The starting state is read and not assumed. After one toggle the sidebar must be the
    // opposite of it, and focusing must be possible exactly when the sidebar shows.
    const bool collapsed = plain->splitView().isSidebarCollapsed();
    EXPECT_EQ(plain->canFocusSidebar(), !collapsed);
    EXPECT_TRUE(plain->perform(Command::toggleSidebar));
    EXPECT_EQ(plain->splitView().isSidebarCollapsed(), !collapsed);
    EXPECT_EQ(plain->canFocusSidebar(), collapsed);
    EXPECT_FALSE(plain->canGoBack());

    // A file of a repository compares against its parent branch or head.
    const QString root = QDir(QStringLiteral(TANDRO_TEST_FIXTURES "/../..")).canonicalPath();
    auto *tracked =
        static_cast<ViewerWindowController *>(manager->openViewer(root + "/README.md", {}, OpenDisposition::newWindow));
    // The window compares only once its folder is known to lie in a repository, so the menu state
    // is read after that lookup. It needs the sources of this program to be a git checkout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tracked->sidebar().model().baseDirectory().has_value(); }, 10000));
    const ComparisonMenuState state = tracked->comparisonMenuState();
    EXPECT_TRUE(state.isEnabled);
    EXPECT_EQ(state.selectedTarget, GitComparisonTarget::parentBranch);
    EXPECT_TRUE(state.selectableTargets.contains(GitComparisonTarget::head));
    // A slide window never compares.
    auto *slide = static_cast<ViewerWindowController *>(
        manager->openViewer(root + "/CMakeLists.txt", {}, OpenDisposition::slideWindow));
    EXPECT_FALSE(slide->comparisonMenuState().isEnabled);
    EXPECT_FALSE(slide->canToggleSidebar());
}

TEST_F(ViewerWindowsTest, AClosingTabLeavesItsWholeGroupAsItsRepositorysLastTabGroup)
{
    const QString root = QDir(QStringLiteral(TANDRO_TEST_FIXTURES "/../..")).canonicalPath();
    RecentRepositoriesStore &store = stores.recentRepositoriesStore;
    const QString readmePath = root + "/README.md";
    const QString notesPath = root + "/docs/ARCHITECTURE.md";
    auto *readme =
        static_cast<ViewerWindowController *>(manager->openViewer(readmePath, {}, OpenDisposition::currentTab));
    auto *notes = static_cast<ViewerWindowController *>(
        manager->openViewer(notesPath, {}, OpenDisposition::newTab, readme->documentWindow()));
    // Both windows find their repository on their own and later. The close below can record a tab
    // group under a repository only when this is known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readme->repositoryRoot() && notes->repositoryRoot(); }, 10000));
    // Two files of one repository share one entry.
    ASSERT_EQ(store.storedEntries().size(), 1);
    // Forget what becoming key may have remembered: the close alone decides.
    const QString repository = *readme->repositoryRoot();
    // Emptied and filled again with an entry that has no tab group. A group found after the close
    // can then have come from nothing but the close.
    store.clear();
    store.record(repository, QStringLiteral("tandro"), std::nullopt);

    notes->documentWindow()->closeWindow();
    const QList<RecentRepositoryEntry> entries = store.storedEntries();
    ASSERT_EQ(entries.size(), 1);
    ASSERT_TRUE(entries.first().lastTabGroup);
    // The closing tab is still part of the group that is remembered, while the selected path is
    // that of the tab that stays.
    EXPECT_EQ(entries.first().lastTabGroup->paths, (QStringList{pathKey(readmePath), pathKey(notesPath)}));
    EXPECT_EQ(entries.first().lastTabGroup->selectedPath, pathKey(readmePath));
}

TEST_F(ViewerWindowsTest, ShotsOfTheSidebarInARealRepository)
{
    // The pictures are for a person to look at, so without a folder for them the test is skipped
    // before it opens a window or reads the repository.
    if (qEnvironmentVariable("TANDRO_WINDOWS_SHOTS").isEmpty())
        GTEST_SKIP() << "set TANDRO_WINDOWS_SHOTS to a folder to take the pictures";
    const QString root = QDir(QStringLiteral(TANDRO_TEST_FIXTURES "/../..")).canonicalPath();
    const auto fileReader = std::make_shared<const DefaultFileReader>();
    // A local store, as in the test about editing: the manager is rebuilt to use it, and the
    // windows and the manager are destroyed at the end of this body.
    GitStatusStore statusStore(
        std::make_shared<const GitStatusReader>(std::make_shared<const GitRepository>(fileReader),
                                                std::make_shared<const GitComparisonBaseResolver>(), fileReader),
        [index = fileIndex](const QString &directory) { return index->repositoryRootForDirectory(directory); });
    git.statusStore = &statusStore;
    manager = makeViewerWindowManager(stores, git);
    defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    auto *controller = static_cast<ViewerWindowController *>(
        manager->openViewer(root + "/README.md", {}, OpenDisposition::currentTab));
    ViewerDocumentWindow *anchor = controller->documentWindow();
    manager->openViewer(root + "/docs/ARCHITECTURE.md", {}, OpenDisposition::newTab, anchor);
    manager->openViewer(root + "/CMakeLists.txt", {}, OpenDisposition::newTab, anchor);
    TabGroupWindow *group = TabGroupWindow::groupOf(anchor);
    group->resize(1200, 760);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    FileListModel &model = controller->sidebar().model();
    // The badges come from the git status, so the first picture has to wait until it has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.gitStatus().has_value(); }, 20000));
    test::shootWindowLightAndDark(*group, "sidebar-list");
    controller->sidebar().fileListDidRequestDisplayChange(SidebarDisplayChange::toggleLayoutMode());
    QTest::qWait(500);
    for (const char *folder : {"docs", "tandro"})
        controller->sidebar().navigator().tree().expand(
            FileListEntry::make(root + "/" + folder, FileListEntry::Kind::folder));
    test::shootWindowLightAndDark(*group, "sidebar-tree");
    // Switches the layout back from tree to list after the second picture.
    controller->sidebar().fileListDidRequestDisplayChange(SidebarDisplayChange::toggleLayoutMode());
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<TabGroupWindow *>(top))
            delete top;
    }
    manager.reset();
}

// A window narrowed takes the room from the sidebar first, down to its
// minimum, before the document narrows; in a window too narrow for both the
// sidebar goes below its minimum so that the document keeps room for a word
// of a heading; widened again, the sidebar gets its chosen width back.
TEST(ViewerSplitViewTest, TheSidebarGivesWayBeforeTheDocument)
{
    auto *sidebar = new QLabel("sidebar");
    auto *content = new QLabel("content");
    ViewerSplitView split(sidebar, content, true, false);
    // The width the user is taken to have chosen. It has to survive the narrow sizes below and
    // come back when there is room again.
    split.setSidebarWidth(300);
    split.resize(1200, 500);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    const int handle = 1;
    struct Case {
        int window;
        int sidebar;
    };
    // The document keeps its comfortable width while the sidebar shrinks to its minimum; after
    // that the document shrinks to its own minimum before the sidebar goes below 200. Both limits
    // are read from the class, so the rows that use them follow a change there.
    const int comfort = ViewerSplitView::documentComfortWidth;
    const int document = ViewerSplitView::documentMinimumWidth;
    // The sizes run in turn on one split. At 1200 the document gets 1200 - 1 - 300 = 899. At 410
    // and 400 the document stays at its minimum and the sidebar takes the rest, and at 360 the
    // sidebar stops at its narrowest. The last rows widen again and end at the chosen 300.
    for (const Case &c : {Case{1200, 300}, Case{comfort + handle + 250, 250}, Case{640, 200}, Case{560, 200},
                          Case{document + handle + 200, 200}, Case{410, 410 - handle - document},
                          Case{400, 400 - handle - document}, Case{360, ViewerSplitView::narrowestSidebarWidth},
                          Case{560, 200}, Case{comfort + handle + 300, 300}, Case{1000, 300}}) {
        split.resize(c.window, 500);
        EXPECT_TRUE(QTest::qWaitFor([&] { return split.sidebarWidth() == c.sidebar; }, 2000))
            << c.window << ": " << split.sidebarWidth();
        // The two parts and the handle of one pixel must fill the window exactly, so a sidebar of
        // the right width beside a document of the wrong one still fails.
        EXPECT_EQ(content->width(), c.window - handle - split.sidebarWidth()) << c.window;
    }
}

TEST(ViewerSplitViewTest, InitialStateAppliesOnceAndOnlyTheUsersToggleIsRecorded)
{
    auto *sidebar = new QLabel("sidebar");
    auto *content = new QLabel("content");
    ViewerSplitView split(sidebar, content, true, true);
    QList<bool> told;
    // Collects what the split reports as the user's own toggles. The state set by the program must
    // stay out of this list, or opening a window would look like a choice of the user.
    QObject::connect(&split, &ViewerSplitView::userToggledSidebar, [&](bool collapsed) { told.append(collapsed); });
    EXPECT_TRUE(split.resolvedSidebarCollapsed());
    split.setSidebarCollapsed(false); // before the first show: the state to start with
    EXPECT_FALSE(split.resolvedSidebarCollapsed());
    split.resize(900, 500);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    // After the first show the present state agrees with the one resolved before it: the request
    // made in between replaced the collapsed state given to the constructor.
    EXPECT_FALSE(split.isSidebarCollapsed());
    EXPECT_EQ(split.sidebarWidth(), ViewerSplitView::defaultSidebarWidth);
    EXPECT_TRUE(told.isEmpty());

    split.toggleSidebar();
    EXPECT_TRUE(split.isSidebarCollapsed());
    EXPECT_EQ(told, QList<bool>{true});
    split.setSidebarCollapsed(true); // already so: nothing
    split.setSidebarCollapsed(false);
    EXPECT_FALSE(split.isSidebarCollapsed());
    EXPECT_EQ(split.sidebarWidth(), ViewerSplitView::defaultSidebarWidth);
    // Still one entry: of the three calls just made, toggling is reported, while setting the state
    // is not, whether it changes something or not.
    EXPECT_EQ(told, QList<bool>{true});

    // A split made without a sidebar to offer, as a slide window has it. It stays collapsed, and
    // neither the toggle nor a direct request can open it.
    ViewerSplitView slide(new QLabel, new QLabel, false, false);
    slide.show();
    EXPECT_TRUE(slide.isSidebarCollapsed());
    slide.toggleSidebar();
    slide.setSidebarCollapsed(false);
    EXPECT_TRUE(slide.isSidebarCollapsed());
}

} // namespace

namespace {

// Stands in for the manager as the delegate of a window and notes what it is told, together with
// the window that told it. Openings and renames are ignored, because the test does not look at
// them, and there is no manager to hand out.
class RecordingHost final : public ViewerWindowControllerHost {
public:
    ViewerWindowManager *windowManager() const override { return nullptr; }
    void noteOpened(const QString &, ManagedViewerWindow *) override {}
    void viewerWindowWillClose(ManagedViewerWindow *c) override { calls.append({"close", c}); }
    void viewerWindowDidAdjustFrame(ManagedViewerWindow *c, const QRect &) override { calls.append({"frame", c}); }
    void viewerWindowDidBecomeKey(ManagedViewerWindow *c) override { calls.append({"key", c}); }
    void viewerWindowDidRename(ManagedViewerWindow *, const QString &, const QString &) override {}
    void viewerWindowDidSwitchFile(ManagedViewerWindow *c, const QString &, const QString &) override
    {
        calls.append({"switch", c});
    }
    // Kept in order and with the window, so a test can count one window's reports without being
    // misled by those of another.
    QList<QPair<QString, ManagedViewerWindow *>> calls;
};

} // namespace

TEST_F(ViewerWindowsTest, AWindowReportsItsLifeToItsDelegate)
{
    auto *a = static_cast<ViewerWindowController *>(
        manager->openViewer(write("a.md", "# A\n"), {}, OpenDisposition::currentTab));
    auto *b = static_cast<ViewerWindowController *>(
        manager->openViewer(write("b.md", "# B\n"), {}, OpenDisposition::newTab, a->documentWindow()));
    RecordingHost delegate;
    a->setDelegate(&delegate);
    b->setDelegate(&delegate);
    TabGroupWindow *group = TabGroupWindow::groupOf(a->documentWindow());
    group->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    // Setting up and activating the group has already produced reports; the counts below start
    // from here.
    delegate.calls.clear();

    group->selectWindow(a->documentWindow());
    group->selectWindow(b->documentWindow());
    // Once per time it came to the front: the session records tab groups on it.
    EXPECT_EQ(delegate.calls.count(qMakePair(QString("key"), static_cast<ManagedViewerWindow *>(b))), 1);

    // The switch is reported once the new file has been taken over, so the report is waited for.
    b->switchFile(write("c.md", "# C\n"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return delegate.calls.contains(qMakePair(QString("switch"), static_cast<ManagedViewerWindow *>(b))); },
        5000));

    // A frame we set ourselves (a placement) is not the user's; a resize
    // the desktop reports is, once it came to rest.
    const auto framesOfB = [&] {
        return delegate.calls.count(qMakePair(QString("frame"), static_cast<ManagedViewerWindow *>(b)));
    };
    group->setGeometry(group->geometry().adjusted(10, 10, 40, 30));
    // A frame is reported after a pause, so a wrong report would not show at once. The test lets
    // that pause go by before it counts zero.
    QTest::qWait(800);
    EXPECT_EQ(framesOfB(), 0);
    const QSize before = group->size();
    // Qt marks events from the desktop as spontaneous, and a resize made by the program is not.
    // The flag is therefore set by hand on a second event, which goes through notify because
    // sendEvent would clear it again.
    group->resize(before + QSize(30, 20));
    QResizeEvent userResize(group->size(), before);
    QSpontaneKeyEvent::setSpontaneous(&userResize);
    QApplication::instance()->notify(group, &userResize);
    EXPECT_TRUE(QTest::qWaitFor([&] { return framesOfB() == 1; }, 3000));

    delegate.calls.clear();
    b->documentWindow()->closeWindow();
    // The closed tab reports its close only; the tab selected after it is key.
    QList<QPair<QString, ManagedViewerWindow *>> ofB;
    for (const auto &call : delegate.calls) {
        if (call.second == b)
            ofB.append(call);
    }
    // Taken from the whole list by window, since the tab that becomes selected reports too. A
    // closing tab that still reported itself as key would show up here.
    EXPECT_EQ(ofB, (QList<QPair<QString, ManagedViewerWindow *>>{{"close", b}}));
    EXPECT_TRUE(delegate.calls.contains(qMakePair(QString("key"), static_cast<ManagedViewerWindow *>(a))));
}

// Drops are taken anywhere on a window when they carry a file the viewer
// shows; what opens them is the application's (its opener's tests).
TEST_F(ViewerWindowsTest, AWindowTakesDropsOfFilesItCanShowAndNothingElse)
{
    auto *a = static_cast<ViewerWindowController *>(
        manager->openViewer(write("a.md", "# A\n"), {}, OpenDisposition::currentTab));
    const QString c = write("c.md", "# C\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("notes"));
    const QString archive = write("bundle.zip", "PK");
    TabGroupWindow *group = TabGroupWindow::groupOf(a->documentWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));

    struct Case {
        const char *name;
        QWidget *target;
        QList<QUrl> urls;
        bool accepted;
    };
    // The blank tab is opened before the table because one row drops on it. It is also why the
    // count at the end is two.
    ViewerWindowControlling *blank = manager->openBlankTab(a->documentWindow());
    ASSERT_TRUE(blank);
    // A web address is refused, but one file or folder among several URLs is enough to accept the
    // whole drop. The rows for the toolbar, the blank tab and the tab row show that the rule is
    // the same away from the document.
    const std::vector<Case> cases = {
        {"a web address", &a->documentArea(), {QUrl("https://example.com/x.md")}, false},
        // Judged by the name alone: the disk is asked once dropped, off the
        // main thread, and a gone file or a folder opens nothing then.
        {"a file that is not there", &a->documentArea(), {QUrl::fromLocalFile(dir.filePath("gone.md"))}, true},
        {"no URL at all", &a->documentArea(), {}, false},
        {"a folder", &a->documentArea(), {QUrl::fromLocalFile(dir.filePath("notes"))}, true},
        {"a file of no kind the viewer shows", &a->documentArea(), {QUrl::fromLocalFile(archive)}, false},
        {"a file among them",
         &a->documentArea(),
         {QUrl("https://example.com/"), QUrl::fromLocalFile(dir.filePath("notes")), QUrl::fromLocalFile(c)},
         true},
        {"on the toolbar", a->toolbar(), {QUrl::fromLocalFile(c)}, true},
        {"on a blank tab", blank->documentWindow(), {QUrl::fromLocalFile(c)}, true},
        {"on the tab row", group->findChild<QTabBar *>(), {QUrl::fromLocalFile(c)}, true},
        {"on the tab row, a web address", group->findChild<QTabBar *>(), {QUrl("https://example.com/")}, false},
    };
    // Sends each drop to the widget named in the row and compares whether it was accepted. What is
    // done with the files afterwards is not part of this answer.
    for (const Case &drop : cases)
        EXPECT_EQ(test::dropOn(drop.target, drop.urls), drop.accepted) << drop.name;
    EXPECT_EQ(group->count(), 2) << "without an application nothing opens";
}

TEST_F(ViewerWindowsTest, BackAndForwardWorkOverTheSidebarAndTheToolbar)
{
    defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    auto *controller = static_cast<ViewerWindowController *>(
        manager->openViewer(write("a.md", "# A\n"), {}, OpenDisposition::currentTab));
    const QString b = write("b.md", "# B\n");
    TabGroupWindow *group = TabGroupWindow::groupOf(controller->documentWindow());
    group->resize(1000, 700);
    group->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    // The window's history starts once its sidebar has listed the folder.
    const NavigationHistory &history = controller->sidebar().navigator().historyController().history();
    // An index of 0 means that the first file has been entered. Switching earlier would leave no
    // a.md behind to go back to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.currentIndex() == 0; }, 10000));
    controller->switchFile(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowTitle() == "b.md"; }, 5000));
    ASSERT_EQ(history.currentIndex(), 1);

    QWidget *toolbar = controller->toolbar();
    QWindow *window = group->windowHandle();
    // The clicks are sent to the native window, so they take the usual path through Qt to the
    // widget below the point. That needs the middle of the widget in the coordinates of the group.
    const auto inGroup = [&](QWidget *widget) { return widget->mapTo(group, widget->rect().center()); };
    // The mouse's back button over the toolbar, forward over the sidebar.
    QTest::mouseClick(window, Qt::BackButton, {}, inGroup(toolbar));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowTitle() == "a.md"; }, 5000));
    QWidget *list = controller->sidebar().view()->list();
    ASSERT_TRUE(list->isVisible());
    QTest::mouseClick(window, Qt::ForwardButton, {}, inGroup(list));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowTitle() == "b.md"; }, 5000));

    // Alt+Left with the keyboard in the sidebar's list goes back too (the
    // list taking the focus may select a row itself: start again from b).
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    controller->switchFile(b);
    // Holds at once, because the window either showed b.md already or the switch took effect
    // immediately. The index is read after it, so a row selected by the focus change does not
    // disturb the comparison.
    ASSERT_EQ(controller->documentWindow()->windowTitle(), "b.md");
    const int before = history.currentIndex();
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    // The history steps back during the key press, while the document and its title follow later.
    EXPECT_EQ(history.currentIndex(), before - 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowTitle() == "a.md"; }, 5000));

    // Every window key the command table lists for Forward and Back (the
    // keyboard-shortcuts panel shows them) steps through the history.
    for (const auto &[command, title] : {std::pair{Command::goForward, "b.md"}, std::pair{Command::goBack, "a.md"}}) {
        for (const QKeySequence &key : CommandTable::row(command).windowKeys) {
            QTest::keySequence(window, key);
            EXPECT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowTitle() == title; }, 5000))
                << key.toString().toStdString();
        }
    }
}

TEST_F(ViewerWindowsTest, AFolderListingTakesTheKeyboardToTheSidebarList)
{
    defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    auto *controller = static_cast<ViewerWindowController *>(
        manager->openViewer(write("a.md", "# A\n"), {}, OpenDisposition::currentTab));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    TabGroupWindow *group = TabGroupWindow::groupOf(controller->documentWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    // Puts the keyboard into the document first, so that finding it in the sidebar list afterwards
    // must be the work of presenting the folder.
    controller->documentArea().setFocus();
    controller->presentFolder(dir.filePath("sub"));
    ASSERT_TRUE(controller->presentedFolder());
    // Asks the group for its focus widget and not the application, because the group remembers one
    // even when it is not the active window.
    EXPECT_EQ(group->focusWidget(), controller->sidebar().view()->list());
}

// A listing of the shown file's folder follows the file: renamed, it is
// listed under its new name and no row stands for the old path; saved anew,
// the details of its row are read again.
TEST_F(ViewerWindowsTest, AFolderListingFollowsTheShownFileRenamedAndSaved)
{
    defaults->setBool(QStringLiteral("SidebarLastToggledCollapsed"), false);
    ASSERT_TRUE(QDir(dir.path()).mkdir("docs"));
    const QString before = write("docs/notes.md", "# Notes\n");
    write("docs/other.md", "# Other\n");
    auto *controller =
        static_cast<ViewerWindowController *>(manager->openViewer(before, {}, OpenDisposition::currentTab));
    const ViewerContentState &content = controller->documentArea().store().contentState();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.contentRevision() > 0; }, 10000));
    controller->presentFolder(dir.filePath("docs"));
    auto *listing = qobject_cast<FolderListingView *>(controller->documentArea().contentView().folderListing());
    ASSERT_TRUE(listing);
    // Sorted by name, so the comparison does not depend on the order in which the listing shows
    // its rows. A listing that has no entries yet gives an empty list.
    const auto names = [listing] {
        QStringList shown;
        for (const FileListEntry &entry : listing->displayedEntries().value_or(std::vector<FileListEntry>{}))
            shown.append(entry.name());
        shown.sort();
        return shown;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return names() == QStringList({"notes.md", "other.md"});
        },
        10000))
        << names().join(", ").toStdString();

    const QString after = dir.filePath("docs/renamed.md");
    // Renamed on disk and not through the window, so the window has to notice it by itself. The
    // listing is checked after the content has taken the new path.
    ASSERT_TRUE(QFile::rename(before, after));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.filePath() == after; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return names() == QStringList({"other.md", "renamed.md"});
        },
        10000))
        << names().join(", ").toStdString();

    // 11 bytes of heading, 500 letters and a line break make 512 bytes, which no earlier version
    // of the file had. The size in the listing thus shows which version was read.
    const QByteArray longer = QByteArray("# Renamed\n\n") + QByteArray(500, 'x') + "\n";
    // Waits until the details of the renamed row have been read once. The check after the save is
    // then about reading them again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listing->metadata().value(after).size.has_value(); }, 10000));
    // Taken before the save, so the wait below sees the reload as a higher number.
    const qint64 revision = content.contentRevision();
    write("docs/renamed.md", longer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.contentRevision() > revision; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listing->metadata().value(after).size == qint64(longer.size()); }, 10000));
}

TEST_F(ViewerWindowsTest, ALinksCopiedPathIsTheSidebarsRepositoryRelativeOne)
{
    QProcess git;
    // An empty repository is enough here: the path is relative to its root, and nothing needs to
    // be committed for that.
    git.start("git", {"init", "-q", dir.path()});
    ASSERT_TRUE(git.waitForFinished(10000));
    ASSERT_TRUE(QDir(dir.path()).mkpath("docs/img"));
    const QString guide = write("docs/guide.md", "[x](img/x.md)\n");
    const QString linked = write("docs/img/x.md", "# X\n");
    auto *controller =
        static_cast<ViewerWindowController *>(manager->openViewer(guide, {}, OpenDisposition::currentTab));
    FileListModel &model = controller->sidebar().model();
    // The copied path depends on the root that the sidebar found, so the menu is used after that
    // lookup has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.baseDirectory().has_value(); }, 10000));

    QMenu *menu =
        ReferenceContextMenu::makeMenu(QUrl::fromLocalFile(linked), false, &controller->documentArea().referenceMenu());
    QAction *copyPath = nullptr;
    // Finds the entry by the kind of action stored in it and not by its text, so a changed title
    // does not break the test.
    for (QAction *action : menu->actions()) {
        const auto invocation = action->data().value<ReferenceMenuInvocation>();
        if (invocation.action.kind == ReferenceContextMenu::Action::Kind::copyRelativePath)
            copyPath = action;
    }
    ASSERT_TRUE(copyPath);
    copyPath->trigger();
    // Counted from the repository's root. From the folder of the page with the link it would be
    // img/x.md, which is also how the link itself is written.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "docs/img/x.md");
    delete menu;
}

TEST_F(ViewerWindowsTest, ABookmarkedFileRenamedOnDiskStaysBookmarked)
{
    const QString before = write("notes.md", "# Notes\n");
    bookmarks.add(before);
    auto *controller =
        static_cast<ViewerWindowController *>(manager->openViewer(before, {}, OpenDisposition::currentTab));
    // The rename has to happen to a file the window has loaded and shows, since the window is what
    // notices it here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->documentArea().store().contentState().contentRevision() > 0; },
                                10000));
    const QString after = dir.filePath("renamed.md");
    ASSERT_TRUE(QFile::rename(before, after));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->documentWindow()->windowFilePath() == after; }, 5000));
    EXPECT_TRUE(bookmarks.isBookmarked(after));
    // The bookmark has moved with the file; an entry left under the old path would point at
    // nothing.
    EXPECT_FALSE(bookmarks.isBookmarked(before));
    auto *star =
        qobject_cast<QToolButton *>(controller->toolbarController()->control(ViewerToolbarController::bookmarkItem));
    EXPECT_TRUE(star->isChecked());
    EXPECT_EQ(star->accessibleName(), "Remove Bookmark");
}

namespace {

// The application's index, noting which files it was asked to warm up for.
class WarmRecordingIndex final : public GitFileIndexing {
public:
    explicit WarmRecordingIndex(std::shared_ptr<GitFileIndexing> real) : m_real(std::move(real)) {}
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &path) override
    {
        return m_real->trackedFileIndex(path);
    }
    std::optional<QString> repositoryRoot(const QString &path) override { return m_real->repositoryRoot(path); }
    GitRootLookup repositoryRootLookup(const QString &path) override { return m_real->repositoryRootLookup(path); }
    // Notes the file name before passing the call on. The other methods just forward, so windows
    // get the same answers as from the real index.
    void warm(const QString &path) override
    {
        warmed.append(QFileInfo(path).fileName());
        m_real->warm(path);
    }
    QStringList warmed;

private:
    std::shared_ptr<GitFileIndexing> m_real;
};

} // namespace

TEST_F(ViewerWindowsTest, TheLinkIndexIsWarmedForEveryFileAWindowShows)
{
    auto index = std::make_shared<WarmRecordingIndex>(fileIndex);
    // The index goes in before the manager is rebuilt, because the manager from the constructor
    // already holds the earlier services.
    git.fileIndex = index;
    manager = makeViewerWindowManager(stores, git);
    auto *controller = static_cast<ViewerWindowController *>(
        manager->openViewer(write("a.md", "# A\n"), {}, OpenDisposition::currentTab));
    // Checked without a wait: the first file is warmed while its window is being opened.
    EXPECT_EQ(index->warmed, QStringList{"a.md"});
    controller->switchFile(write("b.md", "# B\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return index->warmed == QStringList{"a.md", "b.md"}; }, 5000));
    // The file already shown is not loaded again, nor warmed.
    controller->switchFile(dir.filePath("b.md"));
    EXPECT_EQ(index->warmed, (QStringList{"a.md", "b.md"}));
    // The windows made by the rebuilt manager are closed before that manager is released, in the
    // same order as the fixture's destructor uses.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<TabGroupWindow *>(top))
            delete top;
    }
    manager.reset();
}

TEST_F(ViewerWindowsTest, AnEmptyTabInvitesToOpenAFile)
{
    ViewerWindowControlling *blank = manager->openBlankTab();
    ASSERT_TRUE(blank);
    auto *view = blank->documentWindow()->findChild<BlankTabView *>();
    ASSERT_TRUE(view);
    QStringList texts;
    // Labels without text are left out, so what remains is what a person can read: the title and
    // the invitation below it.
    for (QLabel *label : view->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    EXPECT_EQ(texts, (QStringList{"No File Open", "Open a file to view it here, or drop one on this window."}));
    EXPECT_EQ(view->openButton()->text(), "Open…");
    // With the button as focus proxy, a blank tab that gets the keyboard hands it to the button,
    // and a key press can open a file straight away.
    EXPECT_EQ(view->focusProxy(), view->openButton());
    TabGroupWindow *group = TabGroupWindow::groupOf(blank->documentWindow());
    group->resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    test::shootWindowLightAndDark(*group, "empty-tab");
}
