// The session brought back at start: tab windows with their tabs in order,
// the front one first, the selected tabs and frames, folder tabs, files that
// are gone or on a mount that hangs, files in two windows, the active file in
// front, tabs behind others that load once shown, a start after a restore
// that never finished; and the layout as it is stored while windows open and
// close, and at quit.
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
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
#include "tests/support/HeldPaths.h"
#include "tests/support/HookedFileReader.h"
#include "tests/tandro/App/AppFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>
#include <QWebEngineView>

#include <atomic>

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
        restoreWith(delegate->sessionRestorer());
    }

    // As a start after a crash: the windows gone without a quit, a new
    // delegate over the same settings.
    void restart()
    {
        endDelegate();
        delegate = std::make_unique<AppDelegate>(*defaults, nullptr, git);
    }

    // Restores what was saved, until the windows are back.
    static void restoreWith(SessionRestorer &restorer)
    {
        auto restored = std::make_shared<bool>(false); // a late call must not write to a finished test
        restorer.captureSavedState();
        restorer.restoreLastSession({}, [restored] { *restored = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return *restored; }, 30000));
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
    EXPECT_NE(session().activeFilePath(), gone) << "the gone file was the active one";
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
        DocumentArea &area = controllerOf(file)->documentArea();
        EXPECT_EQ(area.isWaitingToBeShown(), !selected) << file.toStdString();
        EXPECT_EQ(hasPage(file), selected) << file.toStdString();
        // A tab behind is its name only: its file is not even read yet.
        EXPECT_EQ(area.isFileDeferred(), !selected) << file.toStdString();
        if (!selected) {
            EXPECT_EQ(area.store().contentState().contentRevision(), 0) << file.toStdString();
        }
    }
    // A tab behind reads its file and builds its page once it is shown.
    TabGroupWindow *group = TabGroupWindow::groupOf(windows().viewerWindow(files[0]));
    group->selectWindow(windows().viewerWindow(files[0]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasPage(files[0]); }, 5000));
    EXPECT_FALSE(controllerOf(files[0])->documentArea().isFileDeferred());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return controllerOf(files[0])->documentArea().store().contentState().contentRevision() > 0; }, 5000));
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
    // Front first: b's window (the frontmost group), then f's behind it;
    // each shows its first tab until the saved one is selected.
    EXPECT_EQ(watcher.seen, (QStringList{"shown at 60,40", "b.md", "shown at 300,200", "f.md"}));
    EXPECT_TRUE(tabWindows().constFirst().contains("b.md")) << "the frontmost group is in front again";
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

// The tabs in sight read and watch their files before their windows are
// next drawn: files renamed the moment the windows are back, before the
// event loop turns again, are followed, in the window in front and behind.
TEST_F(SessionRestorerTest, ATabInSightFollowsItsFileRenamedTheMomentTheWindowsAreBack)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString c = write("c.md");
    const QString renamedB = QFileInfo(b).absolutePath() + "/renamed-b.md";
    const QString renamedC = QFileInfo(c).absolutePath() + "/renamed-c.md";
    defaults->setStringList(SettingKeys::sessionOpenFilePaths.key(), {a, b, c});
    session().saveLayout(SessionLayout{{SessionTabGroup{{a, b}, b, {}}, SessionTabGroup{{c}, c, {}}}});
    SessionRestorer &restorer = delegate->sessionRestorer();
    restorer.captureSavedState();
    auto renamed = std::make_shared<std::optional<bool>>(); // a late call must not write to a finished test
    restorer.restoreLastSession({}, [renamed, b, c, renamedB, renamedC] {
        *renamed = QFile::rename(b, renamedB) && QFile::rename(c, renamedC);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return renamed->has_value(); }, 30000));
    ASSERT_TRUE(**renamed);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return windows().viewerWindow(renamedB) && windows().viewerWindow(renamedC); }, 10000))
        << tabWindows().size();
    QList<QStringList> shown = tabWindows();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QList<QStringList>{{"a.md", "renamed-b.md"}, {"renamed-c.md"}}));
}

// A tab behind is its name until it is shown: it does not watch its file
// meanwhile, so one whose file went (or was renamed) before it was ever
// shown finds it gone once shown, and closes as any window whose file went.
TEST_F(SessionRestorerTest, ATabBehindWhoseFileWentBeforeItWasShownClosesOnceShown)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    restore({a, b}, {SessionTabGroup{{a, b}, a, {}}}, a);
    const QString renamed = QDir(dir.path()).canonicalPath() + "/renamed.md";
    ASSERT_TRUE(QFile::rename(b, renamed));
    QTest::qWait(300);
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md", "b.md"}})) << "not watched before it is shown";
    TabGroupWindow::groupOf(windows().viewerWindow(a))->selectWindow(windows().viewerWindow(b));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windows().viewerWindow(b); }, 10000));
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md"}}));
    EXPECT_FALSE(windows().viewerWindow(renamed));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tabWindows().isEmpty(); }, 5000)) << "checked off the main thread";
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

namespace {

// A file system on which the paths named hang (a network mount gone) until
// released, or for five seconds at most.
class HangingFileReader final : public test::HookedFileReader {
public:
    explicit HangingFileReader(QSet<QString> hung) : m_hung(std::move(hung)) {}

    void release() { m_hanging = false; }
    // Whether a check is blocked in a hung path now.
    bool isHanging() const { return m_inside > 0; }

private:
    void beforeCheck(const QString &path) const override
    {
        if (!m_hung.contains(path))
            return;
        ++m_inside;
        QElapsedTimer clock;
        clock.start();
        while (m_hanging && clock.elapsed() < 5000)
            QThread::msleep(5);
        --m_inside;
    }

    const QSet<QString> m_hung;
    std::atomic<bool> m_hanging = true;
    mutable std::atomic<int> m_inside = 0;
};

} // namespace

// A saved path on a hung mount delays neither the launch's restore nor a
// recent repository's group: the others come back while its check is still
// blocked, and it stays in the session (a gone file leaves it).
TEST_F(SessionRestorerTest, APathThatHangsHoldsUpNoWindowAndStaysInTheSession)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString hung = write("mount/hung.md");
    const QString gone = write("gone.md");
    QFile::remove(gone);
    auto reader = std::make_shared<HangingFileReader>(QSet<QString>{hung});
    SessionRestorer restorer(session(), windows(), reader);
    restorer.setCheckLimit(std::chrono::milliseconds(300));
    defaults->setStringList(SettingKeys::sessionOpenFilePaths.key(), {a, hung, gone, b});
    session().saveLayout(SessionLayout{{SessionTabGroup{{a, hung, gone, b}, hung, {}}}});

    restoreWith(restorer);
    EXPECT_TRUE(reader->isHanging()) << "the windows came back while the check still hung";
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md", "b.md"}}));
    EXPECT_EQ(session().openFilePaths(), (QStringList{a, hung, b})) << "only what is known to be gone leaves";

    // The same for the group a recent repository reopens.
    const QString c = write("c.md");
    restorer.openRepository(QFileInfo(c).absolutePath(), SessionTabGroup{{hung, c}, hung, {}}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().viewerWindow(c); }, 5000));
    EXPECT_TRUE(reader->isHanging());
    reader->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader->isHanging(); }, 5000));
    QTest::qWait(50);
    EXPECT_FALSE(windows().viewerWindow(hung)) << "a late answer opens nothing";
}

// A saved tab on a mount that does not answer, at every start: the main
// thread never resolves or asks about its path (the windows of the rest come
// back while it is held), and it stays in the session for a later start.
TEST_F(SessionRestorerTest, ASavedPathOnAMountThatDoesNotAnswerIsNeverLookedUpOnTheMainThread)
{
    const QString a = write("a.md");
    const QString b = write("other/b.md");
    const QString hung = write("mount/hung.md");
    test::HeldPaths held({QFileInfo(hung).absolutePath()});
    delegate->sessionRestorer().setCheckLimit(std::chrono::milliseconds(300));
    restore({a, hung, b}, {SessionTabGroup{{a, hung}, hung, {}}, SessionTabGroup{{b}, b, {}}}, hung);
    EXPECT_TRUE(held.isHolding()) << "the windows came back while the path was still held";
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md"}, {"b.md"}}));
    EXPECT_EQ(held.mainThreadLookups(), QStringList{});
    EXPECT_EQ(session().openFilePaths(), (QStringList{a, hung, b}));
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.isHolding(); }, 5000));
}

// Reopening a repository whose files are partly shown asks off the main
// thread whether the rest exist: a path on a hung mount holds nothing up,
// the rest open beside the shown file in the group's order, and a gone file
// is left out.
TEST_F(SessionRestorerTest, ARecentRepositoryWithOpenFilesChecksTheRestOffTheMainThread)
{
    const QString a = write("repo/a.md");
    const QString c = write("repo/c.md");
    const QString d = write("repo/d.md");
    const QString hung = write("repo/mount/hung.md");
    const QString gone = QFileInfo(a).absolutePath() + "/gone.md";
    const QString root = QFileInfo(a).absolutePath();
    auto reader = std::make_shared<HangingFileReader>(QSet<QString>{hung});
    SessionRestorer restorer(session(), windows(), reader);
    restorer.setCheckLimit(std::chrono::milliseconds(300));
    ASSERT_TRUE(windows().openViewer(a, {}, OpenDisposition::newWindow, nullptr));

    restorer.openRepository(root, SessionTabGroup{{d, hung, a, gone, c}, c, {}}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().viewerWindow(c); }, 5000));
    EXPECT_TRUE(reader->isHanging()) << "the rest opened while the hung path's check was still blocked";
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md", "d.md", "c.md"}}));
    TabGroupWindow *group = TabGroupWindow::groupOf(windows().viewerWindow(a));
    EXPECT_EQ(group->selectedWindow(), windows().viewerWindow(c)) << "the group's selected file in front";
    reader->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader->isHanging(); }, 5000));
    QTest::qWait(50);
    EXPECT_FALSE(windows().viewerWindow(hung)) << "a late answer opens nothing";
}

// A start that crashed while its documents loaded left the restore's mark:
// the next start brings every window and tab back without reading a
// document, says why once, and loads a tab when it is selected (or, for the
// tabs in sight, from their button).
TEST_F(SessionRestorerTest, AfterARestoreThatNeverFinishedTheTabsComeBackUnloadedUntilChosen)
{
    const QString a = write("a.md", "# Document A\n");
    const QString b = write("b.md", "# Document B\n");
    const QString c = write("c.md", "# Document C\n");
    defaults->setBool(SettingKeys::sessionRestoreUnderway.key(), true);
    test::AlertDismisser dismisser;
    restore({a, b, c}, {SessionTabGroup{{a, b}, a, {}}, SessionTabGroup{{c}, c, {}}}, a);
    EXPECT_EQ(tabWindows().size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dismisser.alerts.isEmpty(); }, 5000));
    EXPECT_EQ(dismisser.alerts, QStringList{localized("restore.interrupted.detail")});
    EXPECT_FALSE(defaults->hasValue(SettingKeys::sessionRestoreUnderway.key()))
        << "nothing loaded: this start is through";

    QTest::qWait(200);
    const auto loaded = [&](const QString &file) {
        DocumentArea &area = controllerOf(file)->documentArea();
        return !area.isFileDeferred() && area.store().contentState().contentRevision() > 0;
    };
    const auto loadButton = [&](const QString &file) {
        return controllerOf(file)->documentArea().findChild<QPushButton *>("loadDocument");
    };
    for (const QString &file : {a, b, c}) {
        EXPECT_FALSE(loaded(file)) << file.toStdString();
        EXPECT_TRUE(controllerOf(file)->documentArea().isFileDeferred()) << file.toStdString();
    }
    for (const QString &inSight : {a, c}) {
        ASSERT_TRUE(loadButton(inSight)) << inSight.toStdString();
        EXPECT_TRUE(loadButton(inSight)->isVisible()) << inSight.toStdString();
    }

    // Selected, a tab behind loads.
    TabGroupWindow *group = TabGroupWindow::groupOf(windows().viewerWindow(a));
    group->selectWindow(windows().viewerWindow(b));
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded(b); }, 10000));
    // A tab that was in sight loads from its button.
    group->selectWindow(windows().viewerWindow(a));
    QTest::qWait(50);
    EXPECT_FALSE(loaded(a));
    loadButton(a)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded(a); }, 10000));
    EXPECT_FALSE(loadButton(a)->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageText(a).contains("Document A"); }, 30000));
    EXPECT_FALSE(loaded(c)) << "each tab waits for its own choice";
    EXPECT_EQ(dismisser.alerts.size(), 1) << "said once";
}

// An ordinary restore marks itself under way before any document loads and
// clears the mark once its window in front is drawn; a crash in between
// leaves it for the next start.
TEST_F(SessionRestorerTest, ARestoreIsMarkedUnderwayUntilItsWindowInFrontIsDrawn)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    test::AlertDismisser dismisser;
    restore({a, b}, {SessionTabGroup{{a}, a, {}}, SessionTabGroup{{b}, b, {}}}, a);
    EXPECT_TRUE(defaults->boolValue(SettingKeys::sessionRestoreUnderway.key()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults->hasValue(SettingKeys::sessionRestoreUnderway.key()); }, 30000));
    EXPECT_FALSE(controllerOf(a)->documentArea().isFileDeferred());
    EXPECT_TRUE(dismisser.alerts.isEmpty());
}

// A viewer window listing a folder over its document, and a folder tab, are
// folder tabs again after a restart, in their places; the document behind
// the listing does not come back in a window of its own.
TEST_F(SessionRestorerTest, FolderTabsComeBackAsFolderTabsInTheirPlaces)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString listed = QFileInfo(write("listed/x.md")).absolutePath();
    const QString tabbed = QFileInfo(write("tabbed/y.md")).absolutePath();
    ManagedViewerWindow *first = windows().openViewer(a, {}, OpenDisposition::newWindow);
    ASSERT_TRUE(first);
    first->documentWindow()->showWindow();
    auto *lister = dynamic_cast<ViewerWindowController *>(
        windows().openViewer(b, {}, OpenDisposition::newTab, first->documentWindow()));
    ASSERT_TRUE(lister);
    lister->presentFolder(listed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lister->presentedFolder().has_value(); }, 5000));
    ASSERT_TRUE(windows().openFolder(tabbed, {}, OpenDisposition::newTab, lister->documentWindow()));

    const QList<SessionTab> tabs{{a, false, std::nullopt}, {listed, true, b}, {tabbed, true, std::nullopt}};
    const SessionLayout layout = ViewerTabGrouping::sessionLayout();
    ASSERT_EQ(layout.groups.size(), 1);
    EXPECT_EQ(layout.groups.constFirst().tabs(), tabs);
    // Stored as it is, without a quit: a crash now brings it back.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return session().savedLayout() && session().savedLayout()->groups.constFirst().tabs() == tabs; }, 5000));

    restart();
    restoreWith(delegate->sessionRestorer());
    ASSERT_EQ(tabWindows().size(), 1);
    TabGroupWindow *group = TabGroupWindow::orderedWindows().constFirst();
    ASSERT_EQ(group->windows().size(), 3);
    QStringList kinds;
    for (ViewerDocumentWindow *window : group->windows()) {
        ViewerWindowControlling *controller = window->controller();
        kinds.append(controller->presentedFolder() ? "folder " + QFileInfo(*controller->presentedFolder()).fileName()
                                                   : "file " + QFileInfo(*controller->currentFilePath()).fileName());
    }
    EXPECT_EQ(kinds, (QStringList{"file a.md", "folder listed", "folder tabbed"}));
    EXPECT_EQ(group->windows()[1]->controller()->windowRole(), ViewerWindowControlling::Role::blankTab);
    EXPECT_FALSE(windows().viewerWindow(b)) << "the document behind the listing is not shown again";
}

// The stored layout follows every window opened or closed as it happens, so
// a crash (nothing saved at quit) restores what was open; once frozen at
// quit, windows closing change nothing.
TEST_F(SessionRestorerTest, TheStoredLayoutFollowsEveryWindowOpenedOrClosed)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString c = write("c.md");
    ManagedViewerWindow *first = windows().openViewer(a, {}, OpenDisposition::newWindow);
    ASSERT_TRUE(first);
    windows().openViewer(b, {}, OpenDisposition::newTab, first->documentWindow());
    ManagedViewerWindow *other = windows().openViewer(c, {}, OpenDisposition::newWindow);
    ASSERT_TRUE(other);
    const auto savedPaths = [&] {
        QSet<QStringList> groups;
        if (const std::optional<SessionLayout> layout = session().savedLayout()) {
            for (const SessionTabGroup &group : layout->groups)
                groups.insert(group.paths);
        }
        return groups;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return savedPaths() == QSet<QStringList>{{a, b}, {c}}; }, 5000));

    TabGroupWindow::groupOf(other->documentWindow())->close();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return savedPaths() == QSet<QStringList>{{a, b}};
        },
        5000))
        << "a window closed leaves the stored layout at once";

    delegate->terminate();
    windows().viewerWindow(b)->closeWindow();
    QTest::qWait(50);
    EXPECT_EQ(savedPaths(), (QSet<QStringList>{{a, b}})) << "frozen at quit";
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
