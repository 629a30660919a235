/*
 * Drives ViewerWindowManager with fake controllers in real tab groups and checks tab order, window
 * reuse and what the session is told. The fixture is the manager's host, and its Factory builds
 * the fakes while noting the requests in the fixture's lists, which the tests read back.
 * openViewer and openFolder answer at once; openPath and replaceWithDocument answer after a file
 * check on another thread, so their helpers run the event loop. Closing a window unregisters it
 * immediately but deletes it later, so tests watch windows through QPointer and flush deferred
 * deletes.
 */
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/RecentRepositoryRecorder.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowControllerHost.h"
#include "tandro/Windows/ViewerWindowFactory.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/ViewerWindowManagerHost.h"
#include "tandro/Windows/ViewerWindowSessionSync.h"
#include "tests/support/HookedFileReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace tandro;

namespace {

using Role = ViewerWindowControlling::Role;

// A window controller as the manager sees it; owns its window.
class FakeViewer final : public ManagedViewerWindow, public RecordedWindow {
public:
    // Any role but slide gets a viewer window, the blank tab included. An empty path marks a blank
    // tab, which is then titled "New Tab"; otherwise the title is the last part of the path, and
    // `titles` relies on that.
    FakeViewer(Role role, QString path, std::optional<bool> collapsed = std::nullopt)
        : m_role(role), m_path(std::move(path)), m_collapsed(collapsed),
          m_window(std::make_unique<ViewerDocumentWindow>(role == Role::slide ? ViewerWindowKind::slide
                                                                              : ViewerWindowKind::viewer))
    {
        m_window->setController(this);
        m_window->setWindowTitle(m_path.isEmpty() ? QStringLiteral("New Tab") : m_path.section('/', -1));
    }
    Role windowRole() const override { return m_role; }
    ViewerDocumentWindow *documentWindow() const override { return m_window.get(); }
    std::optional<QString> currentFilePath() const override
    {
        // No path is reported as nullopt, not as an empty string, so a blank tab counts as showing
        // no file.
        return m_path.isEmpty() ? std::nullopt : std::optional<QString>(m_path);
    }
    // Counted so that a test can tell a reused window, which is asked to switch, from one that was
    // merely brought forward.
    void switchFile(const QString &path) override
    {
        m_path = path;
        ++switches;
    }
    std::optional<bool> sidebarCollapsed() const override { return m_collapsed; }
    void setDelegate(ViewerWindowControllerHost *delegate) override { m_delegate = delegate; }
    ViewerWindowControllerHost *delegate() const { return m_delegate; }
    SidebarInheritanceSource *sidebarSource() const override { return source; }
    RecordedWindow *recordedWindow() override { return this; }
    QObject *windowObject() override { return &m_windowObject; }
    bool isSlideWindow() const override { return m_role == Role::slide; }
    std::optional<QString> currentDocumentPath() const override { return currentFilePath(); }
    std::optional<QString> repositoryRoot() const override { return root; }
    void setRepositoryRoot(const QString &value) override { root = value; }
    // Read from the real tab group, so the group recorded for a repository has the order of the
    // tabs.
    std::optional<SessionTabGroup> tabGroup() const override { return ViewerTabGrouping::tabGroup(m_window.get()); }
    int switches = 0;
    // Null means a window without a sidebar. A test sets it after the window is made, and the
    // source is not owned here.
    SidebarInheritanceSource *source = nullptr;
    std::optional<QString> root;

private:
    // A member, so it is destroyed with the fake, and a guard held on it ends at the same moment.
    QObject m_windowObject;
    Role m_role;
    QString m_path;
    std::optional<bool> m_collapsed;
    // Goes null by itself if the session sync, which belongs to the manager, is destroyed before
    // this window.
    QPointer<ViewerWindowControllerHost> m_delegate;
    // Owned here, so deleting the controller deletes the window. The tests that expect a QPointer
    // to a window to turn null are in truth checking that its controller was deleted.
    std::unique_ptr<ViewerDocumentWindow> m_window;
};

// A folder tab as the manager sees it.
class FakeFolderTab final : public ManagedBlankTab {
public:
    FakeFolderTab(QString folder, bool collapsed)
        : folder(std::move(folder)), collapsed(collapsed),
          m_window(std::make_unique<ViewerDocumentWindow>(ViewerWindowKind::viewer))
    {
        m_window->setController(this);
        // Needs `this->`: the parameter of the same name has been moved from by now. The closing
        // slash sets a folder tab's title apart from a file's, as in "docs/".
        m_window->setWindowTitle(this->folder.section('/', -1) + QLatin1Char('/'));
    }
    ViewerDocumentWindow *documentWindow() const override { return m_window.get(); }
    std::optional<QString> presentedFolder() const override { return folder; }
    // Appended, not overwritten, so a test can see how many requests reached this tab and in which
    // order.
    void applyFolderOptions(const CLIOpenOptions &options) override { applied.append(options); }
    SidebarInheritanceSource *sidebarSource() const override { return source; }
    GitComparisonTarget comparisonTarget() const override { return comparison; }

    QString folder;
    bool collapsed;
    SidebarInheritanceSource *source = nullptr;
    // Starts as parentBranch, so a test that sets head can tell a value handed on from the
    // starting one.
    GitComparisonTarget comparison = GitComparisonTarget::parentBranch;
    QList<CLIOpenOptions> applied;

private:
    std::unique_ptr<ViewerDocumentWindow> m_window;
};

// Viewer and slide windows only; the rest as the manager does by default.
class ViewersOnly final : public ViewerWindowFactory {
public:
    // Leaves out the requested collapsed state, so these windows report none. makeSessionSync is
    // not overridden either: the recent repositories test depends on the manager's own session
    // sync doing the recording.
    ManagedViewerWindow *makeController(ViewerWindowManager &, const ViewerWindowManager::NewWindow &request) override
    {
        return new FakeViewer(request.kind == ViewerWindowKind::slide ? Role::slide : Role::viewer, request.path);
    }
    ViewerWindowControlling *makeBlankTab(ViewerWindowManager &, std::optional<BlankTabSidebarContext>) override
    {
        return nullptr;
    }
    ManagedBlankTab *makeFolderTab(ViewerWindowManager &, ViewerWindowManager::NewFolderTab) override
    {
        return nullptr;
    }
};

// A window's sidebar as a window opened from it sees it.
class FakeSidebarSource final : public SidebarInheritanceSource {
public:
    // Null until a test sets it, which stands for a window that has no sidebar to inherit.
    SidebarNavigator *inheritableSidebar() const override { return navigator; }
    std::optional<bool> resolvedSidebarCollapsed() const override { return collapsed; }
    SidebarNavigator *navigator = nullptr;
    std::optional<bool> collapsed;
};

// Logs what the road tells the session and keeps the registry in step as
// the default does.
class RecordingSync final : public ViewerWindowSessionSync {
public:
    // Keeps a reference to the list, which must outlive the manager that owns this object. The
    // fixture sees to that by resetting the manager in TearDown.
    RecordingSync(ViewerWindowManager *manager, QStringList &log) : ViewerWindowSessionSync(manager), m_log(log) {}
    // Logged without calling the base class, so opening a window records nothing beyond this line
    // of the log.
    void noteOpened(const QString &path, ManagedViewerWindow *) override
    {
        m_log.append(QStringLiteral("opened ") + path.section('/', -1));
    }
    void viewerWindowWillClose(ManagedViewerWindow *c) override
    {
        m_log.append(QStringLiteral("close"));
        // The base class has to run as well: it takes the window out of the registry, and without
        // it a closed window would still be found for its file.
        ViewerWindowSessionSync::viewerWindowWillClose(c);
    }
    // Swallowed, so moving or resizing the fake windows leaves neither a log line nor a stored
    // frame.
    void viewerWindowDidAdjustFrame(ManagedViewerWindow *, const QRect &) override {}
    void viewerWindowDidRename(ManagedViewerWindow *c, const QString &from, const QString &to) override
    {
        m_log.append(QStringLiteral("renamed ") + to.section('/', -1));
        ViewerWindowSessionSync::viewerWindowDidRename(c, from, to);
    }
    void viewerWindowDidSwitchFile(ManagedViewerWindow *c, const QString &from, const QString &to) override
    {
        m_log.append(QStringLiteral("switched ") + to.section('/', -1));
        // The log line comes first and the base class then moves the window to its new key. Reuse
        // checks made after a switch depend on this second step.
        ViewerWindowSessionSync::viewerWindowDidSwitchFile(c, from, to);
    }

private:
    QStringList &m_log;
};

// The disk, counting the threads its questions are asked on.
class ThreadRecordingReader final : public test::HookedFileReader {
public:
    // Atomic because checks run on several threads, and mutable because beforeCheck is const.
    mutable std::atomic<int> onMainThread = 0;
    mutable std::atomic<int> offMainThread = 0;
    // A path whose checks answer only once `slow` is cleared.
    QString slowPath;
    // Set `slowPath` before raising this flag, and leave the path alone while checks run: only the
    // flag is atomic, and the waiting loop reads it before it reads the path.
    std::atomic<bool> slow = false;

private:
    void beforeCheck(const QString &path) const override
    {
        // Holds back just the one path, so that checks asked for later can finish first. The test
        // must lower the flag again, or the thread stays in this loop.
        while (slow && path == slowPath)
            QThread::msleep(5);
        // Counted after the wait, so a check that is still held back is in neither number.
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? onMainThread : offMainThread);
    }
};

class WindowManagerTest : public ::testing::Test, protected ViewerWindowManagerHost {
protected:
    // Nested so that it can write to the fixture's protected lists.
    class Factory;

    void SetUp() override;
    // What the manager asks of the application.
    void presentFileNotFound(const QString &path, std::function<void()> remove) override
    {
        // Paths pile up, while the action holds the latest report only. It is an empty function
        // when the manager offers no bookmark to remove.
        missing.append(path);
        removeBookmark = std::move(remove);
    }
    void openDroppedFiles(const QStringList &, ViewerDocumentWindow *) override {}
    void showOpenPanel() override {}
    void TearDown() override
    {
        // Same order as in the other fixture: the groups first, then the manager, while the stores
        // it points to are still alive.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        m_manager.reset();
    }
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Goes straight to openViewer, with no check on another thread, so the window is there on
    // return. Without an anchor the request comes from no window.
    ManagedViewerWindow *open(const QString &path, OpenDisposition disposition, ViewerDocumentWindow *anchor = nullptr,
                              NewTabPlacement placement = NewTabPlacement::end)
    {
        return m_manager->openViewer(path, {}, disposition, anchor, placement);
    }
    // A path of any kind, once the manager has asked what it is.
    ViewerWindowControlling *openPath(const QString &path, OpenDisposition disposition,
                                      const CLIOpenOptions &options = {})
    {
        // Shared: an answer after a failed wait must not write to a finished call.
        auto shown = std::make_shared<std::optional<ViewerWindowControlling *>>();
        // The optional tells "not answered yet" from "answered with no window": it is filled even
        // when the controller is null, as happens for a missing file.
        m_manager->openPath(path, options, disposition, nullptr, NewTabPlacement::end,
                            [shown](ViewerWindowControlling *controller) { *shown = controller; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown->has_value(); }, 5000)) << path.toStdString();
        // A timeout also gives null here, but the expectation above has then already failed the
        // test.
        return shown->value_or(nullptr);
    }
    // A blank tab's pick, once the manager has looked the file up.
    ManagedViewerWindow *replaceWithDocument(const QString &path, ViewerDocumentWindow *tab)
    {
        auto shown = std::make_shared<std::optional<ManagedViewerWindow *>>();
        // The same two-layer answer as in openPath: a filled optional holding null means that the
        // file was not there.
        m_manager->replaceWithDocument(path, tab, [shown](ManagedViewerWindow *controller) { *shown = controller; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown->has_value(); }, 5000)) << path.toStdString();
        return shown->value_or(nullptr);
    }
    // Lists the tabs from first to last, so comparing the result checks the order as well as the
    // members. The window passed in must still be in a group.
    static QStringList titles(const ViewerDocumentWindow *window)
    {
        QStringList result;
        for (const ViewerDocumentWindow *w : TabGroupWindow::groupOf(window)->windows())
            result.append(w->windowTitle());
        return result;
    }
    static ViewerDocumentWindow *selected(const ViewerDocumentWindow *window)
    {
        return TabGroupWindow::groupOf(window)->selectedWindow();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<BookmarkStore> m_bookmarks;
    std::unique_ptr<SidebarDisplayDefaults> m_displayDefaults;
    // How the user last toggled a sidebar.
    std::unique_ptr<SidebarStateStore> m_sidebarState;
    // Reset in TearDown and not left to the destructor: the lists below, which the factory and the
    // session sync write to, are declared later and would be destroyed before it.
    std::unique_ptr<ViewerWindowManager> m_manager;
    std::shared_ptr<ThreadRecordingReader> m_reader = std::make_shared<ThreadRecordingReader>();
    QStringList missing;
    std::function<void()> removeBookmark;
    // One entry for each viewer or slide window built, in order. A reused window adds none, so an
    // unchanged size proves reuse; entries stay after their window has closed.
    QList<ViewerWindowManager::NewWindow> built;
    // Not owned. An entry stays in the list after its tab has closed and been deleted, so use it
    // only while that tab is known to live.
    QList<FakeFolderTab *> folderTabs;
    // The sidebar each empty tab was given.
    std::vector<std::optional<BlankTabSidebarContext>> blankSidebars;
    // Each folder tab's sidebar: its folder and how it starts.
    QList<QPair<QString, std::optional<bool>>> folderSidebars;
    // The log RecordingSync writes: a word for the event and, except for "close", the name of the
    // file.
    QStringList session;
};

// Fake windows, and a record of what the manager asked for.
class WindowManagerTest::Factory final : public ViewerWindowFactory {
public:
    explicit Factory(WindowManagerTest &test) : m_test(test) {}

    ManagedViewerWindow *makeController(ViewerWindowManager &, const ViewerWindowManager::NewWindow &request) override
    {
        m_test.built.append(request);
        // Hands on the requested collapsed state, so that a tab opened from this window can
        // inherit it.
        return new FakeViewer(request.kind == ViewerWindowKind::slide ? Role::slide : Role::viewer, request.path,
                              request.sidebarCollapsed);
    }
    ViewerWindowControlling *makeBlankTab(ViewerWindowManager &, std::optional<BlankTabSidebarContext> sidebar) override
    {
        // Kept by moving, so a tab's navigator lives on for the test to look at after the call.
        m_test.blankSidebars.push_back(std::move(sidebar));
        return new FakeViewer(Role::blankTab, {});
    }
    ManagedBlankTab *makeFolderTab(ViewerWindowManager &, ViewerWindowManager::NewFolderTab request) override
    {
        auto *tab = new FakeFolderTab(request.folder, request.sidebarCollapsed);
        if (request.sidebar) {
            // Copied out now, since the request, and the sidebar in it, ends with this call.
            m_test.folderSidebars.append({request.sidebar->navigator->fileListModel().currentDirectory(),
                                          request.sidebar->seed.sidebarCollapsed});
            // A folder opened by itself takes over no rows and replaces no tab, so both parts of
            // the seed stay empty. This is checked for every folder tab the factory is asked for.
            EXPECT_FALSE(request.sidebar->seed.listing);
            EXPECT_FALSE(request.sidebar->seed.replacement);
        }
        m_test.folderTabs.append(tab);
        return tab;
    }
    std::unique_ptr<ViewerWindowSessionSync> makeSessionSync(ViewerWindowManager &manager) override
    {
        return std::make_unique<RecordingSync>(&manager, m_test.session);
    }
    // Real background reads (outside any repository) that end while the
    // fake tabs are made and dropped at once: a sidebar closed during its
    // first lookups must let them end harmlessly.
    SidebarNavigator::Dependencies sidebarDependencies() const override { return {}; }

private:
    WindowManagerTest &m_test;
};

void WindowManagerTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    for (const char *name : {"a.md", "b.md", "c.md"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# x\n");
    }
    m_defaults = UserDefaults::makeWithFile(m_dir.filePath(QStringLiteral("defaults.json")));
    m_bookmarks = std::make_unique<BookmarkStore>(*m_defaults);
    m_displayDefaults = std::make_unique<SidebarDisplayDefaults>(*m_defaults);
    m_sidebarState = std::make_unique<SidebarStateStore>(*m_defaults);
    // Sidebars start out as last left open. Tests that expect another source to decide turn this
    // to true first, so that the two can be told apart.
    m_sidebarState->setLastToggledCollapsed(false);
    // Fields not set here keep their defaults. The recorder of recent repositories is one of them,
    // and it has a test with a manager of its own.
    ViewerWindowManager::Dependencies deps;
    deps.host = this;
    deps.bookmarks = m_bookmarks.get();
    deps.sidebarDisplayDefaults = m_displayDefaults.get();
    deps.sidebarState = m_sidebarState.get();
    deps.fileReader = m_reader;
    // The manager owns the factory, and the factory refers back to this fixture, so the fixture
    // must outlive the manager.
    m_manager = std::make_unique<ViewerWindowManager>(std::make_unique<Factory>(*this), std::move(deps));
}

TEST_F(WindowManagerTest, AWindowClosedJustBeforeTheManagerGoesIsStillDestroyed)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    QPointer<ViewerDocumentWindow> window = a->documentWindow();
    window->closeWindow();
    // No events are handled between closing and this line, so the deferred delete has not run. The
    // manager's destructor has to get rid of the closed controller itself.
    m_manager.reset();
    EXPECT_TRUE(window.isNull()) << "its controller, and so its window, leaked";
}

// Paths asked for one after another open in that order, whichever check
// answers first.
TEST_F(WindowManagerTest, PathsOpenInTheOrderAskedWhicheverCheckAnswersFirst)
{
    m_reader->slowPath = file("a.md");
    m_reader->slow = true;
    QStringList opened;
    for (const char *name : {"a.md", "gone.md", "b.md"}) {
        m_manager->openPath(file(name), {}, OpenDisposition::newWindow, nullptr, NewTabPlacement::end,
                            [&opened, name](ViewerWindowControlling *) { opened.append(QString::fromLatin1(name)); });
    }
    // Gives the checks of gone.md and b.md time to finish while a.md is held back. Without the
    // wait, an empty list would say nothing about their order.
    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty()) << "the later answers wait for the first";
    m_reader->slow = false;
    // All three callbacks come, the one for the missing file included, although only two windows
    // are built.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 3; }, 5000));
    EXPECT_EQ(opened, (QStringList{"a.md", "gone.md", "b.md"}));
    ASSERT_EQ(built.size(), 2);
    EXPECT_EQ(built[0].path, file("a.md"));
    EXPECT_EQ(built[1].path, file("b.md"));
    EXPECT_EQ(missing, QStringList{file("gone.md")});
}

// Whether the file is there is asked off the main thread (a hung mount must
// not freeze the windows); a gone one still brings the alert and no window.
TEST_F(WindowManagerTest, MissingFileIsReportedWithTheRemoveBookmarkChoiceOnlyWhenBookmarked)
{
    const QString gone = file("gone.md");
    EXPECT_FALSE(openPath(gone, OpenDisposition::currentTab));
    ASSERT_EQ(missing, QStringList{gone});
    // gone.md was never bookmarked, so the report comes with an empty function and there is
    // nothing to remove.
    EXPECT_FALSE(removeBookmark);

    // Bookmarked while it still existed, then removed from disk.
    ASSERT_TRUE(m_bookmarks->add(file("a.md")));
    ASSERT_TRUE(QFile::remove(file("a.md")));
    EXPECT_FALSE(openPath(file("a.md"), OpenDisposition::newTab));
    ASSERT_TRUE(removeBookmark);
    // The manager only hands over the action; the bookmark stays until the host runs it, as an
    // alert's button would.
    removeBookmark();
    EXPECT_FALSE(m_bookmarks->isBookmarked(file("a.md")));
    EXPECT_TRUE(built.isEmpty());
    EXPECT_TRUE(m_manager->allControllers().isEmpty());

    // A file that is there opens; every check was made off the main thread.
    EXPECT_TRUE(openPath(file("b.md"), OpenDisposition::newTab));
    EXPECT_EQ(built.size(), 1);
    // At least one check for each of the three paths asked for: gone.md, a.md and b.md. More are
    // allowed, since the manager may ask about a path more than once.
    EXPECT_GE(m_reader->offMainThread, 3);
    EXPECT_EQ(m_reader->onMainThread, 0);
}

TEST_F(WindowManagerTest, AFileWhoseNameIsNotUtf8Opens)
{
    // "The file could not be found": the name's bytes were lost on the way.
    const QByteArray bytes = encodeFileName(m_dir.path()) + "/bad\xffname.md";
    // Created with the plain system call, so that the raw bytes reach the disk unchanged. The byte
    // 0xff cannot occur in UTF-8.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString odd = decodeFileName(bytes);
    EXPECT_TRUE(openPath(odd, OpenDisposition::currentTab));
    EXPECT_TRUE(missing.isEmpty());
    ASSERT_EQ(built.size(), 1);
    // The path is turned back into bytes for the comparison: what counts is that decoding and
    // encoding again give the same name on disk.
    EXPECT_EQ(encodeFileName(built.first().path), bytes);
}

TEST_F(WindowManagerTest, CurrentTabRequestsReuseTheWindowOfTheFileAlsoThroughASymlink)
{
    ASSERT_TRUE(QFile::link(file("a.md"), file("link.md")));
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ASSERT_TRUE(a);
    EXPECT_TRUE(m_manager->hasReusableWindow(file("link.md")));
    EXPECT_EQ(open(file("link.md"), OpenDisposition::currentTab), a);
    // The reused window is still asked to switch, although the link leads to the file it already
    // shows.
    EXPECT_EQ(static_cast<FakeViewer *>(a)->switches, 1);
    EXPECT_EQ(built.size(), 1);

    // New windows and slide windows never reuse; a slide window is never
    // reused later either.
    ManagedViewerWindow *second = open(file("a.md"), OpenDisposition::newWindow);
    EXPECT_NE(second, a);
    ManagedViewerWindow *slide = open(file("b.md"), OpenDisposition::slideWindow);
    EXPECT_EQ(slide->windowRole(), Role::slide);
    // The last toggle says open, so the collapsed start comes from the slide window itself.
    EXPECT_TRUE(built.constLast().sidebarCollapsed);
    // b.md is shown, but in a slide window alone, and that does not count as reusable.
    EXPECT_FALSE(m_manager->hasReusableWindow(file("b.md")));
    EXPECT_NE(open(file("b.md"), OpenDisposition::currentTab), slide);
}

// The registry keys files as every per-file table does: a window that
// followed its file to a name not on disk yet, through a linked folder, is
// found again under that file once it is there.
TEST_F(WindowManagerTest, AWindowIsKeyedByItsFileAsEveryPerFileTableKeysIt)
{
    ASSERT_TRUE(QFile::link(m_dir.path(), file("linked")));
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ASSERT_TRUE(a);
    // Neither name for moved.md exists yet, so the key cannot come from resolving the whole path.
    // It has to resolve the linked folder and keep the file name as given.
    m_manager->sessionSync().viewerWindowDidRename(a, file("a.md"), file("linked/moved.md"));
    QFile moved(file("moved.md"));
    ASSERT_TRUE(moved.open(QIODevice::WriteOnly));
    moved.close();
    EXPECT_TRUE(m_manager->hasReusableWindow(file("moved.md")));
    // Asked for through the plain folder, while the rename named the link: both must lead to one
    // key.
    EXPECT_EQ(open(file("moved.md"), OpenDisposition::currentTab), a);
}

TEST_F(WindowManagerTest, NewTabsReuseOnlyWithinTheAnchorsGroupAndOpenBehindTheirAnchor)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ManagedViewerWindow *elsewhere = open(file("b.md"), OpenDisposition::newWindow);
    ViewerDocumentWindow *anchor = a->documentWindow();

    // Shown only in another group: a second window, as a tab not selected.
    ManagedViewerWindow *b = open(file("b.md"), OpenDisposition::newTab, anchor, NewTabPlacement::afterSource);
    // b.md is already open, but in another group, and a new tab request looks for a match in its
    // anchor's group only.
    EXPECT_NE(b, elsewhere);
    EXPECT_EQ(titles(anchor), (QStringList{"a.md", "b.md"}));
    // A tab placed after its source opens in the background, so the anchor stays selected.
    EXPECT_EQ(selected(anchor), anchor);
    // Now shown in the anchor's group: that tab comes forward.
    EXPECT_EQ(open(file("b.md"), OpenDisposition::newTab, anchor), b);
    EXPECT_EQ(selected(anchor), b->documentWindow());

    // Without an anchor a new tab never reuses.
    ManagedViewerWindow *lone = open(file("a.md"), OpenDisposition::newTab);
    EXPECT_NE(lone, a);
    EXPECT_NE(TabGroupWindow::groupOf(lone->documentWindow()), TabGroupWindow::groupOf(anchor));

    // From a slide window a new tab becomes a window of its own.
    ManagedViewerWindow *slide = open(file("c.md"), OpenDisposition::slideWindow);
    ManagedViewerWindow *fromSlide = open(file("c.md"), OpenDisposition::newTab, slide->documentWindow());
    EXPECT_EQ(fromSlide->windowRole(), Role::viewer);
    // A slide window's group takes no tabs, so the viewer gets a group of its own even though the
    // slide window was named as anchor.
    EXPECT_NE(TabGroupWindow::groupOf(fromSlide->documentWindow()), TabGroupWindow::groupOf(slide->documentWindow()));
}

TEST_F(WindowManagerTest, AFilePickedInABlankTabReplacesItAndLaterRequestsLandBesideTheReplacement)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ViewerWindowControlling *blank = m_manager->openBlankTab(a->documentWindow());
    QPointer<ViewerDocumentWindow> blankWindow = blank->documentWindow();
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "New Tab"}));
    // A blank tab comes forward when it opens, unlike a file opened with afterSource.
    EXPECT_EQ(selected(a->documentWindow()), blankWindow.data());

    ManagedViewerWindow *b = open(file("b.md"), OpenDisposition::currentTab, blankWindow);
    ASSERT_TRUE(b);
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "b.md"}));
    EXPECT_EQ(selected(a->documentWindow()), b->documentWindow());
    EXPECT_TRUE(m_manager->blankTabs().isEmpty());
    // The blank tab is deleted later, never inside the call that closed it.
    ASSERT_TRUE(blankWindow);
    // The closed window keeps a pointer to its successor for as long as it lives. Requests that
    // still name the old window follow it to find their place.
    EXPECT_EQ(blankWindow->replacement, b->documentWindow());

    // A request naming the closed blank tab lands right after its successor.
    ManagedViewerWindow *c = open(file("c.md"), OpenDisposition::currentTab, blankWindow);
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "b.md", "c.md"}));
    EXPECT_EQ(selected(a->documentWindow()), c->documentWindow());

    // A deferred delete is not delivered by plain event processing, so after a turn of the loop it
    // is sent by name.
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(blankWindow);
}

TEST_F(WindowManagerTest, FilesDroppedOneAfterAnotherOnABlankTabLineUpInOrderAndAPickStillTakesItsPlace)
{
    QFile extra(file("d.md"));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    // Held in a QPointer, since the pick at the end of the test closes this tab.
    QPointer<ViewerDocumentWindow> blank = m_manager->openBlankTab(a->documentWindow())->documentWindow();

    // Drops open behind the blank tab, each after the one before.
    ASSERT_TRUE(open(file("b.md"), OpenDisposition::newTab, blank, NewTabPlacement::afterSource));
    ManagedViewerWindow *c = open(file("c.md"), OpenDisposition::newTab, blank, NewTabPlacement::afterSource);
    ASSERT_TRUE(c);
    // b.md goes right after the blank tab, and c.md after b.md. Were each drop placed directly
    // behind the blank tab, the order would come out reversed.
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "New Tab", "b.md", "c.md"}));
    EXPECT_EQ(selected(a->documentWindow()), blank.data());

    // The last dropped tab closed: the chain starts again right after the blank tab.
    c->documentWindow()->closeWindow();
    // Deletes the closed tab for good before the next drop, so the chain has no last member left
    // to continue from.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(open(file("c.md"), OpenDisposition::newTab, blank, NewTabPlacement::afterSource));
    // c.md now stands before b.md: with the end of the chain gone, the next drop goes directly
    // behind the blank tab, not behind the b.md that is still there.
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "New Tab", "c.md", "b.md"}));

    // A file picked in the blank tab stands where the blank tab stood.
    ManagedViewerWindow *d = open(file("d.md"), OpenDisposition::currentTab, blank);
    ASSERT_TRUE(d);
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "d.md", "c.md", "b.md"}));
    EXPECT_EQ(selected(a->documentWindow()), d->documentWindow());
}

TEST_F(WindowManagerTest, ABlankTabOpeningAFileShownInItsGroupBringsThatTabForwardAndCloses)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    // Opened first so that b.md already has a window in another group when the second blank tab
    // asks for it.
    ManagedViewerWindow *other = open(file("b.md"), OpenDisposition::newWindow);
    ViewerDocumentWindow *blank = m_manager->openBlankTab(a->documentWindow())->documentWindow();
    EXPECT_EQ(open(file("a.md"), OpenDisposition::currentTab, blank), a);
    EXPECT_EQ(titles(a->documentWindow()), QStringList{"a.md"});
    // The successor may be a tab that was there before, not only one opened for the request.
    EXPECT_EQ(blank->replacement, a->documentWindow());

    // A window of the file in another group is not reused from a blank tab.
    ViewerDocumentWindow *blank2 = m_manager->openBlankTab(a->documentWindow())->documentWindow();
    ManagedViewerWindow *b = open(file("b.md"), OpenDisposition::currentTab, blank2);
    EXPECT_NE(b, other);
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "b.md"}));
}

TEST_F(WindowManagerTest, ClosedWindowsAreUnregisteredAndAnAnchorNoLongerOpenTurnsNewTabIntoCurrentTab)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ManagedViewerWindow *b = open(file("b.md"), OpenDisposition::newWindow);
    QPointer<ViewerDocumentWindow> closedAnchor = b->documentWindow();
    closedAnchor->closeWindow();
    // Checked right after closing, with no events handled in between: the registry must forget the
    // window before its controller is deleted.
    EXPECT_FALSE(m_manager->hasReusableWindow(file("b.md")));
    EXPECT_FALSE(m_manager->containsOpenWindow(closedAnchor));
    // Still alive in this call chain; the new tab request becomes a current
    // tab request and reuses the window of a.md.
    EXPECT_EQ(open(file("a.md"), OpenDisposition::newTab, closedAnchor), a);
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closedAnchor);
}

TEST_F(WindowManagerTest, SwitchingFilesMovesTheWindowToTheNewKey)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    // Changes the registry alone. The fake's own path stays a.md, so the reuse below rests on the
    // manager's key and not on what the window reports.
    m_manager->noteFileSwitched(a, file("a.md"), file("b.md"));
    EXPECT_FALSE(m_manager->hasReusableWindow(file("a.md")));
    EXPECT_EQ(open(file("b.md"), OpenDisposition::currentTab), a);
    EXPECT_EQ(m_manager->allControllers().size(), 1);
}

TEST(WindowManagerSidebar, CollapsedAtStartFollowsSlideOptionsForceInheritedAndLastToggle)
{
    struct Case {
        ViewerWindowKind kind;
        std::optional<bool> showOption;
        bool force;
        std::optional<bool> inherited;
        bool last;
        bool collapsed;
    };
    // The first source that has a say decides. A slide window is collapsed even when asked to show
    // its sidebar; then comes the option, then force, which opens the sidebar, then the inherited
    // state, and last the user's toggle. The fourth case shows force winning over an inherited and
    // a last state that are both collapsed.
    const Case cases[] = {
        {ViewerWindowKind::slide, true, true, false, false, true},
        {ViewerWindowKind::viewer, true, false, true, true, false},
        {ViewerWindowKind::viewer, false, true, false, false, true},
        {ViewerWindowKind::viewer, std::nullopt, true, true, true, false},
        {ViewerWindowKind::viewer, std::nullopt, false, true, false, true},
        {ViewerWindowKind::viewer, std::nullopt, false, std::nullopt, false, false},
        {ViewerWindowKind::viewer, std::nullopt, false, std::nullopt, true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ViewerWindowManager::initialSidebarCollapsed(c.kind, c.showOption, c.force, c.inherited, c.last),
                  c.collapsed);
    }
}

TEST_F(WindowManagerTest, ANewTabInheritsTheSourceSidebarState)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    EXPECT_FALSE(built.constLast().sidebarCollapsed); // the last toggle
    // Turned around after a.md has opened, so the source window (open) and the last toggle
    // (collapsed) now give different answers.
    m_sidebarState->setLastToggledCollapsed(true);
    open(file("b.md"), OpenDisposition::newTab, a->documentWindow());
    EXPECT_FALSE(built.constLast().sidebarCollapsed); // as the source
    open(file("c.md"), OpenDisposition::newWindow, a->documentWindow());
    EXPECT_TRUE(built.constLast().sidebarCollapsed); // a window of its own does not inherit
}

TEST_F(WindowManagerTest, AFolderOpensAsAFolderTabThatLaterRequestsForItReuseAlsoThroughASymlink)
{
    const QString folder = m_dir.filePath(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(folder, m_dir.filePath(QStringLiteral("docs-link"))));
    // An empty tab lists no folder and is never taken for one.
    ViewerWindowControlling *empty = m_manager->openBlankTab();

    CLIOpenOptions sorted;
    sorted.sortOrder = CLISortOrderOption::alphabetical;
    // With no window to reuse, a current tab request opens a new folder tab and leaves the empty
    // one as it is.
    ViewerWindowControlling *tab = openPath(folder, OpenDisposition::currentTab, sorted);
    ASSERT_EQ(folderTabs.size(), 1);
    EXPECT_EQ(tab, folderTabs[0]);
    EXPECT_NE(tab, empty);
    // Folder tabs are counted among the blank tabs, so the empty tab and the folder tab make two.
    EXPECT_EQ(m_manager->blankTabs().size(), 2);
    EXPECT_TRUE(m_manager->containsOpenWindow(tab->documentWindow()));

    // The same folder through a link, and again as a new tab of its own
    // group: the tab comes forward, with the request's options.
    CLIOpenOptions hidden;
    hidden.showHiddenFiles = true;
    EXPECT_EQ(m_manager->openFolder(m_dir.filePath(QStringLiteral("docs-link")), hidden, OpenDisposition::currentTab),
              tab);
    EXPECT_EQ(m_manager->openFolder(folder, {}, OpenDisposition::newTab, tab->documentWindow()), tab);
    EXPECT_EQ(folderTabs.size(), 1);
    // One entry for the opening and one for each of the two reuses. Options are applied even when
    // they are the default ones, as in the last request.
    ASSERT_EQ(folderTabs[0]->applied.size(), 3);
    EXPECT_EQ(folderTabs[0]->applied[0], sorted);
    EXPECT_EQ(folderTabs[0]->applied[1], hidden);

    // New windows never reuse; files still go to viewer windows.
    EXPECT_NE(m_manager->openFolder(folder, {}, OpenDisposition::newWindow), tab);
    EXPECT_EQ(folderTabs.size(), 2);
    EXPECT_EQ(openPath(file("a.md"), OpenDisposition::currentTab)->windowRole(), Role::viewer);
    EXPECT_EQ(built.size(), 1);

    // Closed, it is no longer found.
    tab->documentWindow()->closeWindow();
    // The second folder tab, opened as a new window, still shows this folder, so the check is only
    // that the closed tab does not come back.
    EXPECT_NE(m_manager->openFolder(folder, {}, OpenDisposition::currentTab), tab);
}

TEST_F(WindowManagerTest, AFolderTabFromAWindowGoesBehindItAtTheEndAndItsSidebarStartsOpenUnlessHidden)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    open(file("b.md"), OpenDisposition::newTab, a->documentWindow());
    const QString folder = m_dir.path();
    m_sidebarState->setLastToggledCollapsed(true); // the user last collapsed a sidebar: a folder tab does not care

    m_manager->openFolder(folder, {}, OpenDisposition::newTab, a->documentWindow());
    // The title FakeFolderTab gives itself: the last part of the temporary folder's path and a
    // slash.
    const QString name = folder.section('/', -1) + QLatin1Char('/');
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "b.md", name}));
    // A folder opened as a new tab stays in the background, like a file opened behind its source.
    EXPECT_EQ(selected(a->documentWindow()), a->documentWindow());
    EXPECT_FALSE(folderTabs.constLast()->collapsed);

    CLIOpenOptions hide;
    hide.showSidebar = false;
    ViewerWindowControlling *own = m_manager->openFolder(folder, hide, OpenDisposition::newWindow);
    EXPECT_TRUE(folderTabs.constLast()->collapsed);
    EXPECT_NE(TabGroupWindow::groupOf(own->documentWindow()), TabGroupWindow::groupOf(a->documentWindow()));

    // A folder tab that a picked file replaces: the file opens right after it.
    open(file("c.md"), OpenDisposition::currentTab, folderTabs[0]->documentWindow());
    // The folder tab was the last of three, and c.md now holds that place. The folder tab is gone
    // from the group at once, though its deletion comes later.
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "b.md", "c.md"}));
}

TEST_F(WindowManagerTest, TheRoadTellsTheSessionOfNewWindowsOnly)
{
    QList<ManagedViewerWindow *> announced;
    // The manager is also the context object, so the connection, and the reference to the local
    // list, end with it.
    QObject::connect(m_manager.get(), &ViewerWindowManager::viewerWindowOpened, m_manager.get(),
                     [&](ManagedViewerWindow *opened) { announced.append(opened); });
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    // A window reports its later renames, switches and closing to the session sync, so it must
    // have been set as the delegate by the time openViewer returns.
    EXPECT_EQ(static_cast<FakeViewer *>(a)->delegate(), &m_manager->sessionSync());
    open(file("a.md"), OpenDisposition::currentTab); // reused: nothing new
    openPath(file("gone.md"), OpenDisposition::currentTab);
    ManagedViewerWindow *slide = open(file("b.md"), OpenDisposition::slideWindow);
    EXPECT_EQ(static_cast<FakeViewer *>(slide)->delegate(), &m_manager->sessionSync());
    // A folder tab is not a viewer window, so it adds nothing to the log or to the announced list.
    m_manager->openFolder(m_dir.path(), {}, OpenDisposition::currentTab);
    EXPECT_EQ(session, (QStringList{"opened a.md", "opened b.md"}));
    EXPECT_EQ(announced, (QList<ManagedViewerWindow *>{a, slide})) << "the measurements' report follows new windows";
}

TEST_F(WindowManagerTest, ARenamedOrMovedFileTakesItsWindowToTheNewPathWhateverTheOldOneResolvedTo)
{
    // The window was opened through a symlinked folder; once renamed, the
    // old path resolves to nothing.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("real/sub"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("real")), m_dir.filePath(QStringLiteral("via"))));
    const QString before = m_dir.filePath(QStringLiteral("via/x.md"));
    {
        // The inner scope closes the file before it is opened in a window and renamed.
        QFile f(before);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ManagedViewerWindow *x = open(before, OpenDisposition::currentTab);
    ManagedViewerWindow *b = open(file("b.md"), OpenDisposition::newWindow);
    const QString after = m_dir.filePath(QStringLiteral("real/sub/y.md"));
    // Renamed through the real folder, while the window knows the file through the link. After
    // this line, `before` no longer leads to a file.
    ASSERT_TRUE(QFile::rename(m_dir.filePath(QStringLiteral("real/x.md")), after));
    m_manager->sessionSync().viewerWindowDidRename(x, before, after);

    EXPECT_TRUE(m_manager->hasReusableWindow(after));
    EXPECT_EQ(open(after, OpenDisposition::currentTab), x);
    // The renamed window and b.md: the move replaced the old key and did not register the window
    // twice.
    EXPECT_EQ(m_manager->allControllers().size(), 2);
    // A new file at the old path is not taken for the renamed one.
    {
        QFile f(m_dir.filePath(QStringLiteral("real/x.md")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(m_manager->hasReusableWindow(before));
    // Also opens a window for the new file, which puts "opened x.md" into the log checked below.
    EXPECT_NE(open(before, OpenDisposition::currentTab), x);

    m_manager->sessionSync().viewerWindowDidSwitchFile(b, file("b.md"), file("c.md"));
    // The last three lines of the log are "renamed y.md", "opened x.md" and "switched c.md"; mid
    // takes the first two of them.
    EXPECT_EQ(session.mid(session.size() - 3, 2), (QStringList{"renamed y.md", "opened x.md"}));
    EXPECT_EQ(session.constLast(), QStringLiteral("switched c.md"));
    EXPECT_TRUE(m_manager->hasReusableWindow(file("c.md")));
    EXPECT_FALSE(m_manager->hasReusableWindow(file("b.md")));
}

} // namespace

TEST_F(WindowManagerTest, ABlankTabSidebarStartsEmptyOnItsFolderAndOpensPicksInTheTabsPlaceOrElsewhere)
{
    // Resolved first, because the temporary folder may itself be reached through a link and the
    // paths below are compared as text.
    const QString folder = QFileInfo(m_dir.path()).canonicalFilePath();
    SidebarInheritance::Seed seed;
    seed.expansion.insert(folder + QStringLiteral("/sub"), folder + QStringLiteral("/sub"));
    seed.sidebarCollapsed = true;
    m_sidebarState->setLastToggledCollapsed(true);
    BlankTabSidebarContext context = m_manager->makeBlankTabSidebar(folder, seed);
    ASSERT_TRUE(context.navigator);
    const FileListModel &model = context.navigator->fileListModel();
    EXPECT_EQ(model.currentDirectory(), folder);
    EXPECT_EQ(model.rootDirectory(), folder);
    // The navigator knows its folder, but no listing has been loaded yet.
    EXPECT_FALSE(model.hasLoadedEntries());
    EXPECT_FALSE(model.selection());
    EXPECT_EQ(context.seed.expansion, seed.expansion);
    EXPECT_EQ(context.seed.sidebarCollapsed, true);
    EXPECT_TRUE(m_manager->lastToggledCollapsed());

    // The tab sits between two viewer windows; a pick takes its place.
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ManagedBlankTab *tab = m_manager->openFolder(folder, {}, OpenDisposition::newTab, a->documentWindow());
    // Goes to the end of the group, so the folder tab stands in the middle. A replacement put at
    // the end would then show up in the order.
    open(file("b.md"), OpenDisposition::newTab, a->documentWindow());
    ASSERT_EQ(titles(a->documentWindow()).size(), 3);
    ManagedViewerWindow *c = replaceWithDocument(file("c.md"), tab->documentWindow());
    ASSERT_TRUE(c);
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "c.md", "b.md"}));
    EXPECT_EQ(selected(a->documentWindow()), c->documentWindow());
    EXPECT_TRUE(m_manager->blankTabs().isEmpty());

    // A missing file brings nothing back.
    EXPECT_EQ(replaceWithDocument(file("gone.md"), c->documentWindow()), nullptr);
    // The missing file leaves the named window alone and is reported to the host, as when a path
    // is opened.
    EXPECT_EQ(missing, QStringList{file("gone.md")});

    // Elsewhere: a folder becomes a folder tab, a file a viewer window.
    const int before = int(folderTabs.size());
    // openElsewhere takes no callback, so the test waits for the lists of the fakes to grow. The
    // counts are taken before each call for that reason.
    m_manager->openElsewhere(folder, OpenDisposition::newWindow, NewTabPlacement::end, c->documentWindow(), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderTabs.size() == before + 1; }, 5000));
    const int windows = int(built.size());
    m_manager->openElsewhere(file("a.md"), OpenDisposition::newWindow, NewTabPlacement::end, c->documentWindow(),
                             QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return built.size() == windows + 1; }, 5000));
    EXPECT_EQ(built.constLast().path, file("a.md"));
    // Both openings went to windows of their own, although they came from a tab of this group.
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "c.md", "b.md"}));
}

TEST_F(WindowManagerTest, AnEmptyTabGetsASidebarOnlyBesideATabbingWindowWithOne)
{
    SidebarNavigator navigator(m_dir.path(), {}, std::nullopt, m_dir.path(), *m_displayDefaults, {},
                               {nullptr, nullptr, std::make_shared<test::FakeGitReading>(), nullptr});
    FakeSidebarSource source;
    source.navigator = &navigator;
    // The opposite of the toggle stored in SetUp, so the collapsed seed checked below can only
    // have come from this source.
    source.collapsed = true;
    auto *plain = static_cast<FakeViewer *>(open(file("a.md"), OpenDisposition::newWindow));
    auto *withSidebar = static_cast<FakeViewer *>(open(file("b.md"), OpenDisposition::newWindow));
    withSidebar->source = &source;
    auto *slide = static_cast<FakeViewer *>(open(file("c.md"), OpenDisposition::slideWindow));
    slide->source = &source;

    struct Case {
        ViewerDocumentWindow *sender;
        bool sidebar;
    };
    // A sidebar is handed on only if there is a sender, the sender has a source, and it is not a
    // slide window. The slide case has a source and still gets nothing.
    const Case cases[] = {
        {nullptr, false},
        {plain->documentWindow(), false},
        {slide->documentWindow(), false},
        {withSidebar->documentWindow(), true},
    };
    for (const Case &c : cases) {
        m_manager->openBlankTab(c.sender);
        ASSERT_FALSE(blankSidebars.empty());
        const std::optional<BlankTabSidebarContext> &sidebar = blankSidebars.back();
        // Compared before use: a wrong answer ends the test here instead of reading an empty
        // optional below.
        ASSERT_EQ(sidebar.has_value(), c.sidebar);
        if (!sidebar)
            continue;
        EXPECT_EQ(sidebar->navigator->fileListModel().currentDirectory(), m_dir.path());
        EXPECT_EQ(sidebar->seed.sidebarCollapsed, true);
        // Never listed: no rows to hand over.
        EXPECT_FALSE(sidebar->seed.listing);
        EXPECT_FALSE(sidebar->seed.replacement);
    }
}

TEST_F(WindowManagerTest, AFolderTabsSidebarStartsOpenUnlessItsOptionsHideIt)
{
    // Collapsed, so the case without an option would fail if a folder tab followed the last toggle
    // the way a viewer window does.
    m_sidebarState->setLastToggledCollapsed(true);
    struct Case {
        std::optional<bool> showSidebar;
        bool collapsed;
    };
    const Case cases[] = {{std::nullopt, false}, {true, false}, {false, true}};
    for (const Case &c : cases) {
        CLIOpenOptions options;
        options.showSidebar = c.showSidebar;
        m_manager->openFolder(m_dir.path(), options, OpenDisposition::newWindow);
        ASSERT_FALSE(folderSidebars.isEmpty());
        EXPECT_EQ(folderSidebars.constLast().first, m_dir.path());
        EXPECT_EQ(folderSidebars.constLast().second, c.collapsed);
    }
}

TEST_F(WindowManagerTest, AWindowReplacingABlankTabKeepsItsSidebarPositionWhereTheFileIsListedAndAlwaysItsDiffBase)
{
    const QString root = QFileInfo(m_dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub")));
    QFile deep(root + QStringLiteral("/sub/d.md"));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    deep.close();

    // The tab's sidebar lists the folder.
    test::ManualDirectoryLister lister;
    test::FakeHost host;
    SidebarNavigator navigator(root, {}, std::nullopt, root, *m_displayDefaults, {},
                               {lister.function(), nullptr, std::make_shared<test::FakeGitReading>(), nullptr});
    // The host is attached before the listing is refreshed, so the navigator has its host when the
    // answer comes in.
    navigator.attach(WeakInterface<SidebarNavigatorHost>(&host), std::nullopt, {});
    navigator.listing().refreshFileList();
    ASSERT_FALSE(lister.calls.empty());
    // Answers the waiting call by hand with the real entries of `root`, so the rows are there
    // without waiting for a thread. Only direct children are listed: "sub" is a row, but sub/d.md
    // is not.
    lister.calls.back()->result.finish(
        DirectoryListing{*DirectoryLister::childEntries(root, SortOrder::foldersFirst, false), false});
    ASSERT_TRUE(navigator.fileListModel().hasLoadedEntries());
    FakeSidebarSource source;
    source.navigator = &navigator;
    source.collapsed = false;

    struct Case {
        const char *file;
        bool withSidebar;
        bool keepsPosition;
    };
    // A position is kept only when the picked file is among the listed rows. The diff base is
    // handed over in all three cases.
    const Case cases[] = {
        {"a.md", true, true},      // listed in the tab's folder
        {"sub/d.md", true, false}, // in a folder not open in the tab
        {"b.md", false, false},    // a tab without a sidebar
    };
    for (const Case &c : cases) {
        auto *tab = static_cast<FakeFolderTab *>(m_manager->openFolder(root, {}, OpenDisposition::newWindow));
        // Set after the tab has opened, because the manager reads the source only when the file
        // replaces the tab.
        tab->source = c.withSidebar ? &source : nullptr;
        tab->comparison = GitComparisonTarget::head;
        ASSERT_TRUE(open(root + QLatin1Char('/') + QString::fromLatin1(c.file), OpenDisposition::currentTab,
                         tab->documentWindow()));
        const SidebarInheritance::Seed &seed = built.constLast().sidebarSeed;
        ASSERT_TRUE(seed.replacement) << c.file;
        EXPECT_EQ(seed.replacement->comparisonTarget, GitComparisonTarget::head);
        EXPECT_EQ(seed.replacement->position.has_value(), c.keepsPosition) << c.file;
        if (seed.replacement->position) {
            // The position names the folder on show and its root, which are the same here because
            // the tab was opened on `root` itself.
            EXPECT_EQ(*seed.replacement->position, (SidebarPosition{root, root}));
        }
        // The rows go along whenever the tab had a sidebar, even for sub/d.md, where the position
        // does not.
        EXPECT_EQ(seed.listing.has_value(), c.withSidebar);
        // The window's sidebar starts as the tab's was.
        EXPECT_EQ(built.constLast().sidebarCollapsed, c.withSidebar ? false : m_sidebarState->lastToggledCollapsed())
            << c.file;
    }
}

namespace {

// Every file below `root` belongs to the repository there.
class OneRepositoryIndex final : public GitFileIndexing {
public:
    explicit OneRepositoryIndex(QString root) : m_root(std::move(root)) {}
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override { return nullptr; }
    std::optional<QString> repositoryRoot(const QString &path) override
    {
        // The slash keeps a sibling folder out: with a root of "/x/app", the path "/x/app2/a.md"
        // does not match. The root itself does not match either.
        if (path.startsWith(m_root + QLatin1Char('/')))
            return m_root;
        return std::nullopt;
    }
    GitRootLookup repositoryRootLookup(const QString &) override { return GitRootLookup::noRepository(); }
    void warm(const QString &) override {}

private:
    QString m_root;
};

} // namespace

TEST(WindowManagerRecentRepositories, NewViewerWindowsNoteTheirRepositoryAndTheSessionKeepsItsTabGroup)
{
    QTemporaryDir dir;
    // The canonical path, so that the root recorded by the store can be compared with it as text.
    const QString root = QDir(dir.path()).canonicalPath() + QStringLiteral("/app");
    ASSERT_TRUE(QDir().mkpath(root));
    const auto file = [&](const char *name) {
        const QString path = root + QLatin1Char('/') + QString::fromLatin1(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    };
    const QString a = file("a.md"), b = file("b.md"), c = file("c.md"), d = file("d.md"), slidePath = file("s.md");
    const auto defaults = UserDefaults::makeInMemory();
    RecentRepositoriesStore store(*defaults, 10, std::make_shared<const DefaultFileReader>());
    QStringList refreshed;
    // Takes the place of a real lookup: any repository asked about is labelled "app" and is its
    // own main root.
    auto recorder = std::make_shared<RecentRepositoryRecorder>(
        store, std::make_shared<OneRepositoryIndex>(root), [](const QString &repository) {
            return RepositoryIdentity{QStringLiteral("app"), repository};
        });
    QObject::connect(recorder.get(), &RecentRepositoryRecorder::repositoryRecorded,
                     [&](const QString &mainRoot) { refreshed.append(mainRoot); });
    ViewerWindowManager::Dependencies deps;
    // No host, bookmarks or stores are set. The recorder is enough for opening files with
    // openViewer, which does not use the fixture's file check.
    deps.recentRepositories = recorder;
    ViewerWindowManager manager(std::make_unique<ViewersOnly>(), std::move(deps));
    ASSERT_EQ(manager.recentRepositories(), recorder.get());
    // The tab group of the first stored entry, or an empty list when there is no entry or it has
    // no group yet. An empty list therefore does not tell which of the two it was.
    const auto lastGroup = [&]() -> QStringList {
        const QList<RecentRepositoryEntry> entries = store.storedEntries();
        if (entries.isEmpty() || !entries.first().lastTabGroup)
            return {};
        return entries.first().lastTabGroup->paths;
    };

    auto *first = static_cast<FakeViewer *>(manager.openViewer(a, {}, OpenDisposition::currentTab));
    auto *second =
        static_cast<FakeViewer *>(manager.openViewer(b, {}, OpenDisposition::newTab, first->documentWindow()));
    auto *slide = static_cast<FakeViewer *>(manager.openViewer(slidePath, {}, OpenDisposition::slideWindow));
    // The root is looked up in the background and then set on the window, so it is not there yet
    // when openViewer returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->root && second->root; }, 5000));
    // A little more time, so that a lookup wrongly started for the slide window would also have
    // set its root before the checks.
    QTest::qWait(50);
    EXPECT_EQ(first->root, root);
    EXPECT_EQ(slide->root, std::nullopt) << "slide windows are not remembered";
    ASSERT_EQ(store.storedEntries().size(), 1);
    EXPECT_EQ(store.storedEntries().first().rootPath, root);
    EXPECT_EQ(store.storedEntries().first().label, QStringLiteral("app"));
    // One signal for each viewer window, although both share the single stored entry.
    EXPECT_EQ(refreshed, (QStringList{root, root}));

    // Coming to the front remembers the window's whole tab group.
    ViewerWindowControllerHost &session = manager.sessionSync();
    session.viewerWindowDidBecomeKey(first);
    EXPECT_EQ(lastGroup(), (QStringList{a, b}));
    auto *third =
        static_cast<FakeViewer *>(manager.openViewer(c, {}, OpenDisposition::newTab, first->documentWindow()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->root.has_value(); }, 5000));
    session.viewerWindowDidBecomeKey(third);
    EXPECT_EQ(lastGroup(), (QStringList{a, b, c}));

    // Closing tabs one by one does not whittle the group down.
    session.viewerWindowWillClose(third);
    third->documentWindow()->closeWindow();
    session.viewerWindowDidBecomeKey(first);
    // The group is now a and b, both already in the remembered a, b, c, so the larger one is kept.
    EXPECT_EQ(lastGroup(), (QStringList{a, b, c}));
    EXPECT_FALSE(manager.hasReusableWindow(c));

    // A group with a window the remembered one lacks replaces it.
    auto *fourth =
        static_cast<FakeViewer *>(manager.openViewer(d, {}, OpenDisposition::newTab, first->documentWindow()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fourth->root.has_value(); }, 5000));
    session.viewerWindowWillClose(fourth);
    // d.md is not in the remembered a, b, c, so the present group replaces it whole and c.md drops
    // out. The window never came to the front: closing is enough to record the group.
    EXPECT_EQ(lastGroup(), (QStringList{a, b, d}));
    // A window whose repository is not known yet, or a slide window, changes nothing.
    session.viewerWindowDidBecomeKey(slide);
    EXPECT_EQ(lastGroup(), (QStringList{a, b, d}));
    // This test has no fixture, so it deletes the groups itself. The local manager is destroyed
    // after them, when the function ends.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<TabGroupWindow *>(top))
            delete top;
    }
}
