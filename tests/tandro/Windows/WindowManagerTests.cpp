#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tandro;

namespace {

using Role = ViewerWindowControlling::Role;

// A window controller as the manager sees it; owns its window.
class FakeViewer final : public ManagedViewerWindow {
public:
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
        return m_path.isEmpty() ? std::nullopt : std::optional<QString>(m_path);
    }
    void switchFile(const QString &path) override
    {
        m_path = path;
        ++switches;
    }
    std::optional<bool> sidebarCollapsed() const override { return m_collapsed; }
    int switches = 0;

private:
    Role m_role;
    QString m_path;
    std::optional<bool> m_collapsed;
    std::unique_ptr<ViewerDocumentWindow> m_window;
};

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char *name : {"a.md", "b.md", "c.md"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("# x\n");
        }
        m_defaults = UserDefaults::makeWithFile(m_dir.filePath(QStringLiteral("defaults.json")));
        m_bookmarks = std::make_unique<BookmarkStore>(*m_defaults);
        ViewerWindowManager::Dependencies deps;
        deps.bookmarks = m_bookmarks.get();
        deps.presentFileNotFound = [this](const QString &path, std::function<void()> remove) {
            missing.append(path);
            removeBookmark = std::move(remove);
        };
        deps.makeController = [this](const ViewerWindowManager::NewWindow &request) {
            built.append(request);
            return new FakeViewer(request.kind == ViewerWindowKind::slide ? Role::slide : Role::viewer, request.path,
                                  request.sidebarCollapsed);
        };
        deps.makeBlankTab = [] { return new FakeViewer(Role::blankTab, {}); };
        deps.lastToggledCollapsed = [this] { return lastToggle; };
        m_manager = std::make_unique<ViewerWindowManager>(std::move(deps));
    }
    void TearDown() override
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        m_manager.reset();
    }
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    ManagedViewerWindow *open(const QString &path, OpenDisposition disposition, ViewerDocumentWindow *anchor = nullptr,
                              NewTabPlacement placement = NewTabPlacement::end)
    {
        return m_manager->openViewer(path, {}, disposition, anchor, placement);
    }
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
    std::unique_ptr<ViewerWindowManager> m_manager;
    QStringList missing;
    std::function<void()> removeBookmark;
    QList<ViewerWindowManager::NewWindow> built;
    bool lastToggle = false;
};

TEST_F(WindowManagerTest, MissingFileIsReportedWithTheRemoveBookmarkChoiceOnlyWhenBookmarked)
{
    const QString gone = file("gone.md");
    EXPECT_FALSE(open(gone, OpenDisposition::currentTab));
    ASSERT_EQ(missing, QStringList{gone});
    EXPECT_FALSE(removeBookmark);

    // Bookmarked while it still existed, then removed from disk.
    ASSERT_TRUE(m_bookmarks->add(file("a.md")));
    ASSERT_TRUE(QFile::remove(file("a.md")));
    EXPECT_FALSE(open(file("a.md"), OpenDisposition::newTab));
    ASSERT_TRUE(removeBookmark);
    removeBookmark();
    EXPECT_FALSE(m_bookmarks->isBookmarked(file("a.md")));
    EXPECT_TRUE(built.isEmpty());
    EXPECT_TRUE(m_manager->allControllers().isEmpty());
}

TEST_F(WindowManagerTest, CurrentTabRequestsReuseTheWindowOfTheFileAlsoThroughASymlink)
{
    ASSERT_TRUE(QFile::link(file("a.md"), file("link.md")));
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ASSERT_TRUE(a);
    EXPECT_TRUE(m_manager->hasReusableWindow(file("link.md")));
    EXPECT_EQ(open(file("link.md"), OpenDisposition::currentTab), a);
    EXPECT_EQ(static_cast<FakeViewer *>(a)->switches, 1);
    EXPECT_EQ(built.size(), 1);

    // New windows and slide windows never reuse; a slide window is never
    // reused later either.
    ManagedViewerWindow *second = open(file("a.md"), OpenDisposition::newWindow);
    EXPECT_NE(second, a);
    ManagedViewerWindow *slide = open(file("b.md"), OpenDisposition::slideWindow);
    EXPECT_EQ(slide->windowRole(), Role::slide);
    EXPECT_TRUE(built.constLast().sidebarCollapsed);
    EXPECT_FALSE(m_manager->hasReusableWindow(file("b.md")));
    EXPECT_NE(open(file("b.md"), OpenDisposition::currentTab), slide);
}

TEST_F(WindowManagerTest, NewTabsReuseOnlyWithinTheAnchorsGroupAndOpenBehindTheirAnchor)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ManagedViewerWindow *elsewhere = open(file("b.md"), OpenDisposition::newWindow);
    ViewerDocumentWindow *anchor = a->documentWindow();

    // Shown only in another group: a second window, as a tab not selected.
    ManagedViewerWindow *b = open(file("b.md"), OpenDisposition::newTab, anchor, NewTabPlacement::afterSource);
    EXPECT_NE(b, elsewhere);
    EXPECT_EQ(titles(anchor), (QStringList{"a.md", "b.md"}));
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
    EXPECT_NE(TabGroupWindow::groupOf(fromSlide->documentWindow()), TabGroupWindow::groupOf(slide->documentWindow()));
}

TEST_F(WindowManagerTest, AFilePickedInABlankTabReplacesItAndLaterRequestsLandBesideTheReplacement)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ViewerWindowControlling *blank = m_manager->openBlankTab(a->documentWindow());
    QPointer<ViewerDocumentWindow> blankWindow = blank->documentWindow();
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "New Tab"}));
    EXPECT_EQ(selected(a->documentWindow()), blankWindow.data());

    ManagedViewerWindow *b = open(file("b.md"), OpenDisposition::currentTab, blankWindow);
    ASSERT_TRUE(b);
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "b.md"}));
    EXPECT_EQ(selected(a->documentWindow()), b->documentWindow());
    EXPECT_TRUE(m_manager->blankTabs().isEmpty());
    // The blank tab is deleted later, never inside the call that closed it.
    ASSERT_TRUE(blankWindow);
    EXPECT_EQ(blankWindow->replacement, b->documentWindow());

    // A request naming the closed blank tab lands right after its successor.
    ManagedViewerWindow *c = open(file("c.md"), OpenDisposition::currentTab, blankWindow);
    EXPECT_EQ(titles(a->documentWindow()), (QStringList{"a.md", "b.md", "c.md"}));
    EXPECT_EQ(selected(a->documentWindow()), c->documentWindow());

    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(blankWindow);
}

TEST_F(WindowManagerTest, ABlankTabOpeningAFileShownInItsGroupBringsThatTabForwardAndCloses)
{
    ManagedViewerWindow *a = open(file("a.md"), OpenDisposition::currentTab);
    ManagedViewerWindow *other = open(file("b.md"), OpenDisposition::newWindow);
    ViewerDocumentWindow *blank = m_manager->openBlankTab(a->documentWindow())->documentWindow();
    EXPECT_EQ(open(file("a.md"), OpenDisposition::currentTab, blank), a);
    EXPECT_EQ(titles(a->documentWindow()), QStringList{"a.md"});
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
    lastToggle = true;
    open(file("b.md"), OpenDisposition::newTab, a->documentWindow());
    EXPECT_FALSE(built.constLast().sidebarCollapsed); // as the source
    open(file("c.md"), OpenDisposition::newWindow, a->documentWindow());
    EXPECT_TRUE(built.constLast().sidebarCollapsed); // a window of its own does not inherit
}

} // namespace
