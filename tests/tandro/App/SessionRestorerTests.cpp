// The session brought back at start: tab windows with their tabs in order,
// the selected tabs and frames, files that are gone, files in two windows,
// the active file in front, tabs behind others that load once shown; and the
// layout described at quit.
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/App/MainWindow.h"
#include "tandro/App/SessionRestorer.h"
#include "tandro/Document/DocumentArea.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Session/SessionStore.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tests/tandro/App/AppFixture.h"

#include <QFileInfo>
#include <QWebEngineView>

using namespace tandro;

namespace {

class SessionRestorerTest : public test::AppFixture {
protected:
    SessionStore &session() { return delegate->stores().sessionStore; }

    // Saves a session as the last run left it, and restores it.
    void restore(const QStringList &open, const QList<SessionTabGroup> &groups,
                 const std::optional<QString> &active = std::nullopt)
    {
        defaults->setStringList(SettingKeys::sessionOpenFilePaths.key(), open);
        if (groups.isEmpty())
            defaults->remove(SettingKeys::sessionLayout.key());
        else
            session().saveLayout(SessionLayout{groups});
        if (active)
            defaults->setString(SettingKeys::sessionActiveFilePath.key(), *active);
        delegate->sessionRestorer().captureSavedState();
        delegate->sessionRestorer().restoreLastSession({});
    }

    ViewerWindowController *controllerOf(const QString &path)
    {
        ViewerDocumentWindow *window = windows().viewerWindow(path);
        return window ? dynamic_cast<ViewerWindowController *>(window->controller()) : nullptr;
    }

    // The text the tab's page shows; empty while it has none.
    QString pageText(const QString &path)
    {
        ViewerWindowController *controller = controllerOf(path);
        const QPointer<QWebEngineView> view =
            controller ? controller->documentArea().documentCommands().surfaces().web().webView() : nullptr;
        auto *page = view ? qobject_cast<ViewerWebPage *>(view->page()) : nullptr;
        if (!page)
            return {};
        // Shared: an answer later than the wait must not write to a finished call.
        auto text = std::make_shared<std::optional<QString>>();
        page->callScript(QStringLiteral("return document.body.innerText"),
                         [text](const ScriptCallResult &result) { *text = result.value.toString(); });
        [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return text->has_value(); }, 5000);
        return text->value_or(QString());
    }
};

} // namespace

TEST_F(SessionRestorerTest, GroupsComeBackWithTheirTabsInOrderAndFilesOfNoGroupInWindowsOfTheirOwn)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString c = write("c.md");
    const QString notListed = write("d.md");
    restore({a, b, c}, {SessionTabGroup{{b, a, notListed}, a, std::nullopt}});
    const QList<QStringList> shown = tabWindows();
    EXPECT_EQ(QSet<QStringList>(shown.begin(), shown.end()), (QSet<QStringList>{{"b.md", "a.md"}, {"c.md"}}))
        << "a file the open-file list does not name is not opened";
    TabGroupWindow *group = TabGroupWindow::groupOf(windows().viewerWindow(b));
    EXPECT_EQ(group->selectedWindow(), windows().viewerWindow(a));
    // The restored files are recent ones again, noted in one go once back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->stores().recentDocumentsStore.hasStoredValue(); }, 5000));
    EXPECT_EQ(delegate->stores().recentDocumentsStore.recentPaths(), (QStringList{c, a, b}));
}

TEST_F(SessionRestorerTest, AFileInTwoGroupsOpensInBothAndAGoneOneIsDroppedFromTheSession)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString gone = write("gone.md");
    const QString c = write("c.md");
    QFile::remove(gone);
    restore({a, b, gone, c}, {SessionTabGroup{{a, gone, b}, gone, "100 100 900 700"}, SessionTabGroup{{c, a}, c, {}}},
            gone);
    const QList<QStringList> shown = tabWindows();
    EXPECT_EQ(QSet<QStringList>(shown.begin(), shown.end()), (QSet<QStringList>{{"a.md", "b.md"}, {"c.md", "a.md"}}));
    TabGroupWindow *first = TabGroupWindow::groupOf(windows().viewerWindow(b));
    EXPECT_EQ(first->selectedWindow()->windowTitle(), "a.md") << "the gone selection falls to the first file";
    EXPECT_EQ(first->geometry(), QRect(100, 100, 900, 700));
    EXPECT_EQ(session().openFilePaths(), (QStringList{a, b, c}));
    EXPECT_FALSE(defaults->hasValue(SettingKeys::sessionActiveFilePath.key())) << "the gone file was the active one";
}

TEST_F(SessionRestorerTest, TheActiveFileComesToTheFrontAndOnlySelectedTabsBuildAPage)
{
    QStringList files;
    for (const char *name : {"a.md", "b.md", "c.md", "d.md", "e.md", "f.md"})
        files.append(write(name));
    restore(files,
            {SessionTabGroup{files.mid(0, 3), files[1], "60 40 800 600"},
             SessionTabGroup{files.mid(3, 3), files[5], "300 200 800 600"}},
            files[1]);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return MainWindow::documentWindow() == windows().viewerWindow(files[1]); }, 5000));
    QTest::qWait(50);
    const auto hasPage = [&](const QString &file) {
        return bool(controllerOf(file)->documentArea().documentCommands().surfaces().web().webView());
    };
    // The window behind builds its page once the one in front is drawn,
    // without anyone selecting it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasPage(files[5]); }, 30000));
    for (const QString &file : files) {
        ASSERT_TRUE(controllerOf(file)) << file.toStdString();
        const bool selected = file == files[1] || file == files[5];
        EXPECT_EQ(controllerOf(file)->documentArea().isWaitingToBeShown(), !selected) << file.toStdString();
        EXPECT_EQ(hasPage(file), selected) << file.toStdString();
    }
    // A tab behind builds its page once it is shown.
    TabGroupWindow *group = TabGroupWindow::groupOf(windows().viewerWindow(files[0]));
    group->selectWindow(windows().viewerWindow(files[0]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasPage(files[0]); }, 5000));
}

// The page engine serves the window in front alone: the windows behind it
// build their pages only after it is drawn, and then by themselves.
TEST_F(SessionRestorerTest, TheWindowsBehindBuildTheirPagesOnceTheOneInFrontIsDrawn)
{
    const QString front = write("front.md", "# Front document\n");
    const QString behind = write("behind.md", "# Behind document\n");
    const QString alone = write("alone.md", "# A window of its own\n");
    // Only the front window's drawing may release them here.
    delegate->sessionRestorer().setHoldLimit(std::chrono::minutes(10));
    restore({front, behind, alone}, {SessionTabGroup{{front}, front, {}}, SessionTabGroup{{behind}, behind, {}}},
            front);
    SessionRestorer &restorer = delegate->sessionRestorer();
    ASSERT_TRUE(controllerOf(front) && controllerOf(behind) && controllerOf(alone));
    const auto hasPage = [&](const QString &file) {
        return bool(controllerOf(file)->documentArea().documentCommands().surfaces().web().webView());
    };
    EXPECT_FALSE(controllerOf(front)->documentArea().isPageHeld());
    for (const QString &held : {behind, alone})
        EXPECT_TRUE(controllerOf(held)->documentArea().isPageHeld()) << held.toStdString();
    ASSERT_TRUE(restorer.holdsPagesBehind());

    // While they are held, neither window behind has a page, whatever
    // happens in front.
    bool builtWhileHeld = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!restorer.holdsPagesBehind())
                return true;
            builtWhileHeld = builtWhileHeld || hasPage(behind) || hasPage(alone);
            return false;
        },
        60000));
    EXPECT_FALSE(builtWhileHeld);
    ViewerWindowController *frontController = controllerOf(front);
    EXPECT_TRUE(hasPage(front));
    EXPECT_GT(frontController->documentArea().store().contentState().contentRevision(), 0);
    for (const auto &[file, text] : {std::pair{front, "Front document"}, std::pair{behind, "Behind document"},
                                     std::pair{alone, "A window of its own"}})
        EXPECT_TRUE(QTest::qWaitFor([&] { return pageText(file).contains(text); }, 30000)) << file.toStdString();
}

// What a person sees of each tab window while the session comes back: where
// it first shows, and every title it carries.
class TabWindowWatcher : public QObject {
public:
    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *group = qobject_cast<TabGroupWindow *>(watched);
        if (group && event->type() == QEvent::Show)
            seen.append(QStringLiteral("shown at %1,%2").arg(group->geometry().x()).arg(group->geometry().y()));
        if (group && event->type() == QEvent::WindowTitleChange && group->isVisible())
            seen.append(group->windowTitle());
        return false;
    }
};

TEST_F(SessionRestorerTest, EachTabWindowShowsFirstInItsFrameAndTitledOnlyByTabsItSelects)
{
    QStringList files;
    for (const char *name : {"a.md", "b.md", "c.md", "d.md", "e.md", "f.md"})
        files.append(write(name));
    TabWindowWatcher watcher;
    qApp->installEventFilter(&watcher);
    restore(files, {SessionTabGroup{files.mid(0, 3), files[1], "60 40 800 600"},
                    SessionTabGroup{files.mid(3, 3), files[5], "300 200 800 600"}});
    qApp->removeEventFilter(&watcher);
    // Back to front: f's window first, then b's; each shows its first tab
    // until the saved one is selected.
    EXPECT_EQ(watcher.seen, (QStringList{"shown at 300,200", "f.md", "shown at 60,40", "b.md"}));
}

// Through the launch itself, which starts the page engine ahead of the tabs:
// each tab, in front or behind, shows its own document once it is shown.
TEST_F(SessionRestorerTest, EachRestoredTabShowsItsOwnDocumentOnceShown)
{
    const QString front = write("front.md", "# Front document\n");
    const QString behind = write("behind.md", "# Behind document\n");
    const QString other = write("other.md", "# Other window\n");
    defaults->setStringList(SettingKeys::sessionOpenFilePaths.key(), {front, behind, other});
    session().saveLayout(
        SessionLayout{{SessionTabGroup{{behind, front}, front, {}}, SessionTabGroup{{other}, other, {}}}});
    defaults->setString(SettingKeys::sessionActiveFilePath.key(), front);
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching({});

    for (const QString &shown : {front, other})
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return pageText(shown).contains(QFileInfo(shown).baseName(), Qt::CaseInsensitive); }, 30000))
            << shown.toStdString();
    ASSERT_TRUE(controllerOf(behind));
    EXPECT_TRUE(controllerOf(behind)->documentArea().isWaitingToBeShown());
    TabGroupWindow::groupOf(windows().viewerWindow(front))->selectWindow(windows().viewerWindow(behind));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageText(behind).contains("Behind document"); }, 30000));
    EXPECT_EQ(controllerOf(behind)->documentArea().store().effectiveDisplayMode(), ViewerDisplayMode::rendered);
}

TEST_F(SessionRestorerTest, ATabBehindFollowsItsFileRenamedBeforeItWasEverShown)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    restore({a, b}, {SessionTabGroup{{a, b}, a, {}}}, a);
    const QString renamed = QDir(dir.path()).canonicalPath() + "/renamed.md";
    ASSERT_TRUE(QFile::rename(b, renamed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().viewerWindow(renamed); }, 10000));
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md", "renamed.md"}}));
}

TEST_F(SessionRestorerTest, FramesNoScreenShowsComeBackOntoOneAndAnOverflowingOneIsIgnored)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    restore({a, b}, {SessionTabGroup{{a}, a, "90000 90000 800 600"}, SessionTabGroup{{b}, b, "2147483000 0 1000 800"}});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect pulled = TabGroupWindow::groupOf(windows().viewerWindow(a))->geometry();
    EXPECT_TRUE(screen.contains(pulled)) << "pulled back onto the screen";
    EXPECT_EQ(pulled.size(), QSize(800, 600));
    const QRect ignored = TabGroupWindow::groupOf(windows().viewerWindow(b))->geometry();
    EXPECT_TRUE(screen.intersects(ignored)) << "placed as a new window";
}

TEST_F(SessionRestorerTest, ALayoutThatCannotBeReadRestoresEveryFileInAWindowOfItsOwn)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    defaults->setData(SettingKeys::sessionLayout.key(), "{\"groups\":[{\"paths\":[\"" + a.toUtf8() + "\"");
    restore({a, b}, {});
    EXPECT_EQ(tabWindows().size(), 2);
}

TEST_F(SessionRestorerTest, TheLayoutAtQuitListsTabWindowsFrontFirstWithoutBlankTabsOrFullScreenFrames)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString c = write("c.md");
    restore({a, b, c}, {SessionTabGroup{{a, b}, b, "50 60 900 700"}, SessionTabGroup{{c}, c, "400 300 800 600"}}, c);
    ViewerWindowControlling *blank = windows().openBlankTab(windows().viewerWindow(a));
    ASSERT_TRUE(blank);
    blank->documentWindow()->showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow::blankTab(); }, 5000));
    TabGroupWindow *cWindow = TabGroupWindow::groupOf(windows().viewerWindow(c));
    cWindow->showFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cWindow->isFullScreen(); }, 5000));

    const SessionLayout layout = ViewerTabGrouping::sessionLayout();
    ASSERT_EQ(layout.groups.size(), 2);
    EXPECT_TRUE(layout.groups.contains(SessionTabGroup{{a, b}, std::nullopt, "50 60 900 700"}))
        << "a blank tab selected: no selected file";
    EXPECT_TRUE(layout.groups.contains(SessionTabGroup{{c}, c, std::nullopt})) << "full screen: no frame";

    // Front first: the window made active last leads.
    TabGroupWindow::groupOf(windows().viewerWindow(a))->activate();
    EXPECT_EQ(ViewerTabGrouping::sessionLayout().groups.constFirst().paths, (QStringList{a, b}));
    TabGroupWindow::groupOf(windows().viewerWindow(c))->activate();
    EXPECT_EQ(ViewerTabGrouping::sessionLayout().groups.constFirst().paths, QStringList{c});
}

TEST_F(SessionRestorerTest, ARecentRepositoryReopensItsGroupOrElseTheFileShownForItsFolder)
{
    const QString a = write("repo/a.md");
    const QString readme = write("repo/README.md");
    const QString root = QFileInfo(a).absolutePath();
    SessionRestorer &restorer = delegate->sessionRestorer();
    restorer.openRepository(root, SessionTabGroup{{root + "/gone.md", a}, a, {}}, {});
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md"}}));
    EXPECT_EQ(session().openFilePaths(), QStringList{a}) << "only what opened";

    restorer.openRepository(root, SessionTabGroup{{root + "/gone.md"}, {}, {}}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().viewerWindow(readme); }, 5000));
    EXPECT_FALSE(controllerOf(readme)->splitView().isSidebarCollapsed()) << "the folder's file, with the sidebar";

    test::AlertDismisser dismisser;
    const QString empty = QDir(dir.path()).canonicalPath() + "/empty";
    QDir().mkpath(empty);
    restorer.openRepository(empty, std::nullopt, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dismisser.alerts.isEmpty(); }, 5000));
    EXPECT_EQ(dismisser.alerts, QStringList{empty});
}

// Reopening a repository whose files are open: each keeps its one window
// where it is, the files not shown open beside the first shown one, and the
// group's selected file comes to the front.
TEST_F(SessionRestorerTest, ARecentRepositoryWithOpenFilesOpensOnlyTheRestAndPullsNoWindowOver)
{
    const QString a = write("repo/a.md");
    const QString b = write("repo/b.md");
    const QString c = write("repo/c.md");
    const QString root = QFileInfo(a).absolutePath();
    ASSERT_TRUE(windows().openViewer(a, {}, OpenDisposition::newWindow, nullptr));
    ASSERT_TRUE(windows().openViewer(b, {}, OpenDisposition::newWindow, nullptr));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabWindows().size() == 2; }, 5000));
    TabGroupWindow *windowOfA = TabGroupWindow::groupOf(windows().viewerWindow(a));
    TabGroupWindow *windowOfB = TabGroupWindow::groupOf(windows().viewerWindow(b));
    ASSERT_NE(windowOfA, windowOfB);

    delegate->sessionRestorer().openRepository(root, SessionTabGroup{{a, b, c, a}, a, {}}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().viewerWindow(c); }, 5000));
    EXPECT_EQ(TabGroupWindow::groupOf(windows().viewerWindow(a)), windowOfA);
    EXPECT_EQ(TabGroupWindow::groupOf(windows().viewerWindow(b)), windowOfB) << "not pulled into another window";
    EXPECT_EQ(TabGroupWindow::groupOf(windows().viewerWindow(c)), windowOfA) << "beside the first file shown";
    QList<QStringList> expected{{"a.md", "c.md"}, {"b.md"}};
    QList<QStringList> shown = tabWindows();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected) << "one tab per file";
    EXPECT_EQ(windowOfA->selectedWindow(), windows().viewerWindow(a)) << "the group's selected file in front";

    // Everything shown already: nothing opens, nothing moves.
    delegate->sessionRestorer().openRepository(root, SessionTabGroup{{b, c}, c, {}}, {});
    QTest::qWait(100);
    shown = tabWindows();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(windowOfA->selectedWindow(), windows().viewerWindow(c));
}
