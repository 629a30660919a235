// The application's spine: the shared stores and their obsolete keys, the
// launch (a blank tab when there is nothing to show, the missing-file alert),
// saving and freezing the session at quit and when the last window closes,
// command-line bookmarks, the View menu's sidebar items, and the recent
// documents seeded from the desktop's list.
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/SettingKeys.h"
#include "tandro/App/AppStores.h"
#include "tandro/App/MainWindow.h"
#include "tandro/App/SessionRestorer.h"
#include "tandro/Desktop/DesktopRecentFiles.h"
#include "tandro/Menus/MainMenuHost.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tests/tandro/App/AppFixture.h"

#include <QSignalSpy>

#include <sys/stat.h>

using namespace tandro;

namespace {

// Drives an AppDelegate inside the test process and checks what it leaves in the stores and in the
// tab windows. The fixture gives each test a new delegate over stores in memory, while the files
// it opens are real ones in a temporary folder. Tests put windows up either through open(), which
// goes straight to the window manager, or through the delegate's own entry points, whose work goes
// on in the event loop and is awaited with opened() or qWaitFor. makeMain() settles which window
// is the main one before a test asks for something that depends on it, such as the active file or
// the sidebar items.
class AppDelegateTest : public test::AppFixture {
protected:
    // The store belongs to the current delegate, so it is fetched at each use; a reference kept
    // across delegate.reset() would dangle.
    SessionStore &session() { return delegate->stores().sessionStore; }

    // Goes round the document opener, so no opened() is needed afterwards. The anchor is the
    // window whose group a new tab joins. Failures are noted with EXPECT, since ASSERT cannot be
    // used in a function that returns a value, and the caller may get null.
    ViewerDocumentWindow *open(const QString &path, OpenDisposition disposition = OpenDisposition::newWindow,
                               ViewerDocumentWindow *anchor = nullptr)
    {
        ManagedViewerWindow *controller = windows().openViewer(path, {}, disposition, anchor);
        EXPECT_TRUE(controller);
        ViewerDocumentWindow *window = controller ? controller->documentWindow() : nullptr;
        if (window) {
            // A document window is a tab, so the top-level window to wait for is the group that
            // holds it.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(TabGroupWindow::groupOf(window)));
        }
        return window;
    }

    // Activation arrives through the event loop, so the helper waits until MainWindow reports this
    // very window. Tests that read the active file or the menu states right after would otherwise
    // see the window that was main before.
    void makeMain(ViewerDocumentWindow *window)
    {
        window->showWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow::documentWindow() == window; }, 5000));
    }
};

} // namespace

TEST(AppStoresTest, KeysEarlierVersionsKeptGoOnEveryStart)
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    defaults->setBool("SourceDiffEnabled", true);
    defaults->setString("WindowFrames", "x");
    // Obsolete keys of three value types are stored, a flag, a string and a dictionary, so removal
    // is seen not to depend on the type.
    defaults->setDictionary("ViewerScrollPositions.rendered", {{"a", 1}});
    // The control: a setting still in use has to survive the clearing.
    defaults->setBool("ShowHiddenFiles", true);
    // Constructing the stores is what clears the keys; no other call is made before the check.
    AppStores stores(*defaults);
    for (const char *key : SettingKeys::obsoleteKeys)
        EXPECT_FALSE(defaults->hasValue(key)) << key;
    EXPECT_TRUE(defaults->hasValue("ShowHiddenFiles"));
    AppStores again(*defaults); // absent keys are no error
}

TEST_F(AppDelegateTest, AStartWithNothingToShowOpensABlankTabThatTheFirstFileReplaces)
{
    // The two launch steps come in this order, as in every launch these tests make; the list given
    // to the second holds the files to show, here none.
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching({});
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"New Tab"}}));
    // Kept to compare identity later: an equal title list alone would not tell a reused window
    // from a new one.
    TabGroupWindow *window = TabGroupWindow::orderedWindows().constFirst();

    // The command-line tool starts the application, then hands it its file.
    const QString a = write("a.md");
    delegate->openRequestedPaths({a}, {});
    ASSERT_TRUE(opened());
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md"}}));
    EXPECT_EQ(TabGroupWindow::groupOf(windows().viewerWindow(a)), window) << "in the blank tab's place";

    // Later files open as usual.
    const QString b = write("b.md");
    delegate->openRequestedPaths({b}, {});
    ASSERT_TRUE(opened());
    // The blank tab is used up, so b.md gets a window of its own: one for a.md and one for b.md
    // make two.
    EXPECT_EQ(tabWindows().size(), 2);
}

TEST_F(AppDelegateTest, ABookmarkOpenedOverABlankTabTakesItsPlaceFromTheManagerAsFromTheMenu)
{
    struct Road {
        const char *label;
        std::function<void(const QString &)> open;
    };
    // Both ways in are called through the interface their caller holds, and have to end in the
    // same result.
    const QList<Road> roads{
        {"the bookmark manager",
         [&](const QString &path) { static_cast<BookmarkManagerHost &>(*delegate).openBookmark(path); }},
        {"the Bookmarks menu",
         [&](const QString &path) { static_cast<MainMenuHost &>(*delegate).openFileFromMenu(path); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.label);
        ViewerWindowControlling *blank = windows().openBlankTab(nullptr);
        ASSERT_TRUE(blank && QTest::qWaitForWindowExposed(TabGroupWindow::groupOf(blank->documentWindow())));
        TabGroupWindow *window = TabGroupWindow::groupOf(blank->documentWindow());
        blank->documentWindow()->showWindow();
        // The blank tab has to be the main window's before the bookmark is opened, as that is the
        // situation under test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow::blankTab(); }, 5000));
        // The label gives each pass a file of its own, such as the-bookmark-manager.md, so the
        // second pass cannot find the file the first one opened.
        const QString path = write(QString(road.label).replace(' ', '-') + ".md");
        road.open(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return windows().viewerWindow(path); }, 5000));
        EXPECT_EQ(TabGroupWindow::groupOf(windows().viewerWindow(path)), window) << "in the blank tab's place";
        EXPECT_TRUE(windows().blankTabs().isEmpty());
        // One tab in the group shows that the blank one was replaced and not merely joined by the
        // file.
        EXPECT_EQ(TabGroupWindow::groupOf(windows().viewerWindow(path))->windows().size(), 1);
    }
}

TEST_F(AppDelegateTest, AStartWithAMissingFileShowsTheAlertAndThenABlankTab)
{
    // Made before the launch, so that its timer is already running when the alert comes up; nobody
    // else would close it.
    test::AlertDismisser dismisser;
    // The file does not exist, but its folder's path is canonical, because the alert's text is
    // compared with it letter by letter.
    const QString missing = QDir(dir.path()).canonicalPath() + "/nosuch.md";
    delegate->applicationWillFinishLaunching();
    // Connected before the launch goes on, so a signal sent during the call itself is counted too.
    QSignalSpy finished(delegate.get(), &AppDelegate::launchFinished);
    delegate->applicationDidFinishLaunching({missing});
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(dismisser.alerts, QStringList{missing});
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"New Tab"}}));
}

TEST_F(AppDelegateTest, QuittingSavesTheMainWindowsFileAndTheLayoutThenWindowsClosingChangeNothing)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    // The first file is opened by way of a symbolic link, yet the session is expected to hold the
    // path of a.md itself.
    const QString link = dir.path() + "/link-to-a.md";
    ASSERT_TRUE(QFile::link(a, link));
    ViewerDocumentWindow *first = open(link);
    open(b, OpenDisposition::newTab, first);
    const QString c = write("c.md");
    ViewerDocumentWindow *other = open(c);
    makeMain(first);
    // Becoming main has already stored the active file. With the key removed, the value found
    // below can come from the quit alone.
    defaults->remove(SettingKeys::sessionActiveFilePath.key());

    delegate->terminate();
    EXPECT_EQ(session().activeFilePath(), a) << "the main window's file, symlinks resolved";
    const std::optional<SessionLayout> saved = session().savedLayout();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->groups.size(), 2);
    // The first window holds two tabs and was made main last, so its group {a, b} precedes {c},
    // although c.md was opened after both.
    EXPECT_EQ(saved->groups[0].paths, (QStringList{a, b})) << "the window in front first";
    EXPECT_EQ(saved->groups[1].paths, QStringList{c});
    EXPECT_TRUE(session().isFrozen());

    const QStringList openFiles = session().openFilePaths();
    // Closes one whole window and then a single tab of the other, the two ways files leave a
    // session that is still live. Once frozen, the session must take note of neither.
    TabGroupWindow::groupOf(other)->close();
    first->closeWindow();
    EXPECT_EQ(session().openFilePaths(), openFiles);
    EXPECT_EQ(session().activeFilePath(), a);
    EXPECT_EQ(session().savedLayout(), saved);
}

TEST_F(AppDelegateTest, QuittingWithASlideWindowInFrontKeepsTheActiveFile)
{
    const QString a = write("a.md");
    const QString slides = write("slides.md");
    makeMain(open(a));
    // Makes sure the file was stored before the slides come to the front; without this the last
    // check could not tell keeping from writing.
    ASSERT_EQ(session().activeFilePath(), a);
    makeMain(open(slides, OpenDisposition::slideWindow));
    delegate->terminate();
    EXPECT_EQ(session().activeFilePath(), a);
    EXPECT_EQ(session().savedLayout()->groups.size(), 1) << "slide windows are no part of the session";
}

TEST_F(AppDelegateTest, ClosingTheLastWindowSavesTheSessionWithItButClosingItsLastTabForgetsTheFile)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    ViewerDocumentWindow *first = open(a);
    open(b, OpenDisposition::newTab, first);
    const QString c = write("c.md");
    ViewerDocumentWindow *third = open(c);

    // Not the last: the session goes on.
    TabGroupWindow::groupOf(third)->close();
    // The other tab window is still there, so closing this one just drops c.md from the open
    // files.
    EXPECT_FALSE(session().isFrozen());
    EXPECT_EQ(session().openFilePaths(), (QStringList{a, b}));

    // The last one: saved as it is, before its tabs close.
    TabGroupWindow::groupOf(first)->close();
    // Closing the whole window freezes the session while both tabs are still in it, so the next
    // start can bring them back. Compare the next test, where the tab is closed instead.
    EXPECT_TRUE(session().isFrozen());
    EXPECT_EQ(session().openFilePaths(), (QStringList{a, b}));
    ASSERT_TRUE(session().savedLayout());
    EXPECT_EQ(session().savedLayout()->groups.constFirst().paths, (QStringList{a, b}));
}

TEST_F(AppDelegateTest, ClosingTheLastTabOfTheLastWindowClosesItsFileBeforeTheSessionIsSaved)
{
    const QString a = write("a.md");
    ViewerDocumentWindow *only = open(a);
    // Closes the tab, not the window. The file leaves the session first, and the freeze that
    // follows finds no open file and no layout to save.
    only->closeWindow();
    EXPECT_TRUE(session().isFrozen());
    EXPECT_EQ(session().openFilePaths(), QStringList{});
    EXPECT_EQ(session().savedLayout(), std::nullopt) << "no tab window left";
}

TEST_F(AppDelegateTest, CommandLineBookmarksAreAddedWithoutOpeningAWindow)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    // An empty result means success. No launch step was run, so the bookmarks are stored without
    // one.
    EXPECT_EQ(delegate->addBookmarksFromCommandLine({a, b}), std::nullopt) << "stored";
    EXPECT_TRUE(delegate->stores().bookmarkStore.isBookmarked(a));
    EXPECT_TRUE(delegate->stores().bookmarkStore.isBookmarked(b));
    EXPECT_TRUE(tabWindows().isEmpty());
}

// What the tool or the desktop names that is no file or folder is not
// opened, and the user is told which, once the others are open.
TEST_F(AppDelegateTest, AFifoOrDeviceNamedToTheApplicationIsRefusedWithAnAlert)
{
    test::AlertDismisser dismisser;
    const QString a = write("a.md");
    const QString fifo = QDir(dir.path()).canonicalPath() + "/pipe.md";
    // Opening a pipe for reading normally blocks until someone writes to it, so a plain attempt to
    // read this one could hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    delegate->cliRequestReceiver().openFromDesktop({a, fifo, "/dev/null"});
    ASSERT_TRUE(opened());
    EXPECT_TRUE(windows().viewerWindow(a));
    EXPECT_FALSE(windows().viewerWindow(fifo));
    // A wait of its own, since the opener may be idle before the alert has been shown and
    // dismissed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dismisser.alerts.isEmpty(); }, 5000));
    // One alert names both refused paths, a line each, in the order they were given.
    EXPECT_EQ(dismisser.alerts, QStringList{fifo + "\n/dev/null"});
}

TEST_F(AppDelegateTest, TheSidebarItemsFollowTheMainWindow)
{
    using State = CommandState;
    // The order is hidden files, changed files only, tree layout; the expected lists below follow
    // it.
    const auto states = [&] {
        return QList<State>{delegate->itemState(Command::toggleHiddenFiles, nullptr),
                            delegate->itemState(Command::toggleChangedFilesOnly, nullptr),
                            delegate->itemState(Command::toggleSidebarTreeLayout, nullptr)};
    };
    // Hidden files says Show or Hide; the other two carry a check mark.
    const auto hidden = [](bool enabled, const char *title) {
        State state{enabled};
        state.title = QString::fromUtf8(title);
        return state;
    };
    const auto checkMark = [](bool enabled, bool checked) { return State{enabled, checked}; };
    EXPECT_EQ(states(),
              (QList<State>{hidden(false, "Show Hidden Files"), checkMark(false, false), checkMark(false, false)}))
        << "no main window";

    // A plain folder outside any repository: no changed-files filter.
    const QString a = write("a.md");
    ViewerDocumentWindow *window = open(a);
    makeMain(window);
    auto *viewer = static_cast<ViewerWindowController *>(window->controller());
    // The sidebar gets its folder some time after the window is shown, and the item states are
    // compared once it has one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->sidebar().model().baseDirectory().has_value(); }, 10000));
    EXPECT_EQ(states(),
              (QList<State>{hidden(true, "Show Hidden Files"), checkMark(false, false), checkMark(true, false)}));
    delegate->toggleHiddenFiles();
    delegate->toggleSidebarTreeLayout();
    // Hidden files changes its title and tree layout its check mark, each from one toggle; the
    // changed-files item stays disabled throughout.
    EXPECT_EQ(states(),
              (QList<State>{hidden(true, "Hide Hidden Files"), checkMark(false, false), checkMark(true, true)}));

    // A slide window: nothing.
    makeMain(open(write("slides.md"), OpenDisposition::slideWindow));
    for (const State &state : states())
        EXPECT_FALSE(state.enabled);
}

// Every application command of the table is the delegate's: a row without
// its entry would be left out of the menu. Only the update check depends on
// an updater being there.
TEST_F(AppDelegateTest, OffersEveryApplicationCommandOfTheTable)
{
    for (const CommandRow &row : CommandTable::rows()) {
        if (row.command == Command::checkForUpdates)
            continue;
        // Checked both ways: an application command must be offered, and a command of another
        // scope must not be.
        EXPECT_EQ(delegate->offers(row.command), row.scope == CommandScope::application) << row.titleKey;
    }
}

TEST_F(AppDelegateTest, TheFirstStartTakesOverTheDesktopsRecentFilesOnce)
{
    const QString list = dir.filePath("recently-used.xbel");
    const DesktopRecentFiles::Application us{"tandro", "tandro %u"};
    const QString a = write("a.md");
    const QString b = write("b.md");
    ASSERT_EQ(DesktopRecentFiles::add(list, {a}, us), DesktopRecentFiles::WriteResult::written);
    // Sets the two entries apart in time, since the order expected below, b before a, puts the
    // newer one first.
    QTest::qWait(5);
    ASSERT_EQ(DesktopRecentFiles::add(list, {b}, us), DesktopRecentFiles::WriteResult::written);
    // An entry of another application, which must not turn up among the recent documents.
    ASSERT_EQ(DesktopRecentFiles::add(list, {write("theirs.md")}, {"Other", "other %u"}),
              DesktopRecentFiles::WriteResult::written);

    const auto start = [&] {
        // The old delegate goes before the new one is made, so the two never share the settings at
        // the same time. The settings object outlives both, which is what makes the second call a
        // later start.
        delegate.reset();
        delegate = std::make_unique<AppDelegate>(*defaults, std::make_unique<DesktopRecentFiles>(list, us),
                                                 ViewerGitServices{&diffLoader, fileIndex, nullptr});
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching({});
    };
    start();
    RecentDocumentsStore *recent = &delegate->stores().recentDocumentsStore;
    // The list is taken over some time after the launch calls return; a stored value marks that it
    // has happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recent->hasStoredValue(); }, 5000));
    EXPECT_EQ(recent->recentPaths(), (QStringList{b, a}));

    recent->clear();
    start();
    // There is no event to wait for when nothing should happen, so a second takeover is given 200
    // ms to show itself.
    QTest::qWait(200);
    EXPECT_EQ(delegate->stores().recentDocumentsStore.recentPaths(), QStringList{}) << "an emptied list stays empty";
}
