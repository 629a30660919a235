// Where new windows appear, and the frames and sidebar widths remembered for
// them.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppStores.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/WindowFrameStore.h"
#include "tandro/Windows/WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

// A remembered frame wins over the given size, and its corner moves down and right by cascadeStep
// until no taken corner equals it. Without one, the size is centred on the screen and the taken
// corners play no part.
TEST(WindowPlacementTest, ARememberedFrameCascadesOffTakenCornersAndOtherwiseTheWindowIsCentred)
{
    const QRect screen(0, 0, 1600, 1000);
    const QRect saved(100, 80, 900, 700);
    const int step = WindowPlacement::cascadeStep;
    struct Case {
        const char *name;
        std::optional<QRect> remembered;
        QSize size;
        QList<QPoint> taken;
        QRect expected;
    };
    // Holds the saved corner and the twenty steps after it (i from 0 to 20), so even the twentieth
    // step is taken. The expected frame still stops there, which shows that the limit wins over
    // finding a free corner.
    QList<QPoint> crowd;
    for (int i = 0; i < 21; ++i)
        crowd.append(saved.topLeft() + QPoint(i * step, i * step));
    // Corners must match exactly: (100, 81) does not block (100, 80). Centring halves the space
    // left over: (1600 - 1100) / 2 = 250 and (1000 - 850) / 2 = 75 for the viewer, 160 and 140 for
    // the slide window.
    const std::vector<Case> cases = {
        {"remembered, free", saved, {}, {}, saved},
        {"remembered, corner taken elsewhere", saved, {}, {QPoint(100, 81)}, saved},
        {"one step off an open window", saved, {}, {saved.topLeft()}, saved.translated(step, step)},
        {"two windows in the chain",
         saved,
         {},
         {saved.topLeft(), saved.topLeft() + QPoint(step, step)},
         saved.translated(2 * step, 2 * step)},
        {"at most twenty steps", saved, {}, crowd, saved.translated(20 * step, 20 * step)},
        {"viewer default, centred",
         std::nullopt,
         WindowPlacement::defaultSize(ViewerWindowKind::viewer),
         {},
         QRect(250, 75, 1100, 850)},
        {"slide default, centred",
         std::nullopt,
         WindowPlacement::defaultSize(ViewerWindowKind::slide),
         {},
         QRect(160, 140, 1280, 720)},
        {"no cascading without a remembered frame",
         std::nullopt,
         QSize(1100, 850),
         {QPoint(250, 75)},
         QRect(250, 75, 1100, 850)},
        {"shrunk to a small screen", std::nullopt, QSize(1100, 850), {}, QRect(0, 0, 800, 600)},
    };
    for (const Case &c : cases) {
        // The screen is picked by the word "small" in the case's name, so renaming that case would
        // also change the screen it runs on.
        const QRect on = QString(c.name).contains("small") ? QRect(0, 0, 800, 600) : screen;
        EXPECT_EQ(WindowPlacement::frameForNewWindow(c.remembered, c.size, on, c.taken), c.expected) << c.name;
    }
}

// A frame moves only when too little of it shows, and then just far enough to fit the chosen
// screen. The sliver case shows 10 by 10 pixels and lands at 1920 - 900 = 1020 and 1080 - 700 =
// 380; the frame at x 9000 lands at 1920 + 1280 - 900 = 2300. A frame that shows 200 pixels of its
// width stays put, and so does one spanning two screens.
TEST(WindowPlacementTest, AFrameOffEveryScreenIsPulledBackOntoOne)
{
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    struct Case {
        const char *name;
        QRect frame;
        QList<QRect> screens;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {"inside a screen", QRect(100, 100, 900, 700), {left, right}, QRect(100, 100, 900, 700)},
        {"across two screens", QRect(1500, 100, 900, 700), {left, right}, QRect(1500, 100, 900, 700)},
        {"mostly off, enough shows", QRect(-700, 50, 900, 700), {left}, QRect(-700, 50, 900, 700)},
        {"a sliver shows: onto that screen", QRect(1910, 1070, 900, 700), {left}, QRect(1020, 380, 900, 700)},
        {"right of every screen: the nearest", QRect(9000, 200, 900, 700), {left, right}, QRect(2300, 200, 900, 700)},
        {"above every screen", QRect(300, -5000, 900, 700), {left, right}, QRect(300, 0, 900, 700)},
        {"larger than the screen: shrunk", QRect(5000, 5000, 3000, 2000), {left}, QRect(0, 0, 1920, 1080)},
        {"no screens: as it is", QRect(9000, 9000, 900, 700), {}, QRect(9000, 9000, 900, 700)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowPlacement::onScreen(c.frame, c.screens), c.expected) << c.name;
}

// Each window kind has its own key, so writing the slide frame leaves the viewer frame as it was.
// A negative x is a usable value.
TEST(WindowFrameStoreTest, FramesAreKeptPerKindAndOnlyUsableOnesComeBack)
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    WindowFrameStore frames(*defaults);
    EXPECT_EQ(frames.lastUserAdjustedFrame(ViewerWindowKind::viewer), std::nullopt);
    frames.setLastUserAdjustedFrame(ViewerWindowKind::viewer, QRect(-20, 40, 1000, 700));
    frames.setLastUserAdjustedFrame(ViewerWindowKind::slide, QRect(5, 6, 1280, 720));
    EXPECT_EQ(frames.lastUserAdjustedFrame(ViewerWindowKind::viewer), QRect(-20, 40, 1000, 700));
    EXPECT_EQ(frames.lastUserAdjustedFrame(ViewerWindowKind::slide), QRect(5, 6, 1280, 720));
    // Pins the stored text, "x y width height" with single spaces. A change of format would make
    // frames saved earlier unreadable.
    EXPECT_EQ(defaults->string("WindowFrameLastUserAdjusted"), "-20 40 1000 700");

    // A corner no desktop reaches is refused before it can overflow the
    // frame's right edge (x + width beyond the largest int).
    for (const char *stored : {"", "1 2 3", "1 2 x 4", "0 0 100 100", "0 0 1000 700 9", "0 0 1000 9999999",
                               "2147483000 0 1000 800", "0 -2147483000 1000 800", "99999999999 0 1000 800"}) {
        // Written past the setter, so that the check made on reading is what refuses the text. For
        // the overflow case, 2147483000 + 1000 is above 2147483647, the largest int.
        defaults->setString("WindowFrameLastUserAdjustedSlide", stored);
        EXPECT_EQ(frames.lastUserAdjustedFrame(ViewerWindowKind::slide), std::nullopt) << stored;
    }
}

// Runs the manager that makeViewerWindowManager builds, with real windows, on defaults held in
// memory, so that a test can plant a stored value first and read back what the windows saved.
class WindowFramesTest : public ::testing::Test {
protected:
    WindowFramesTest()
    {
        manager = makeViewerWindowManager(stores, ViewerGitServices{&diffLoader, fileIndex, nullptr});
    }
    // The group windows go first, while the manager and the stores are still there, and the
    // manager goes before the members it was built from.
    ~WindowFramesTest() override
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        manager.reset();
    }
    QString write(const QString &name)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# " + name.toUtf8() + "\n");
        return file.fileName();
    }

    QTemporaryDir dir;
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    // Built from `defaults`, which must therefore stay declared above it: members are initialised
    // in the order they are declared.
    AppStores stores{*defaults};
    GitDiffLoader diffLoader{
        std::make_shared<const GitDiffReader>(std::make_shared<const GitComparisonBaseResolver>())};
    std::shared_ptr<GitCommandFileIndex> fileIndex = std::make_shared<GitCommandFileIndex>(
        std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
    std::unique_ptr<ViewerWindowManager> manager;
};

TEST_F(WindowFramesTest, AWindowTheUserResizedIsWhereTheNextOneOpens)
{
    ManagedViewerWindow *first = manager->openViewer(write("a.md"), {}, OpenDisposition::newWindow);
    ASSERT_TRUE(first);
    TabGroupWindow *group = TabGroupWindow::groupOf(first->documentWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    const QRect adjusted(60, 50, 820, 610);
    // The user resizes the window: the desktop reports the new size.
    group->setGeometry(adjusted);
    // setGeometry by itself counts as the program's own resize. Marking the event spontaneous
    // makes it look like one from the window system, which is what sets a user's change apart.
    QResizeEvent userResize(adjusted.size(), QSize(1100, 850));
    QSpontaneKeyEvent::setSpontaneous(&userResize);
    // notify is called directly because sendEvent would clear the spontaneous mark again.
    QApplication::instance()->notify(group, &userResize);
    // The frame may be stored some time after the event, hence the wait. It is compared with the
    // group's real geometry, since a window system need not put the window at the position asked
    // for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stores.windowFrame.lastUserAdjustedFrame(ViewerWindowKind::viewer) == group->geometry(); }, 5000));
    const QRect remembered = *stores.windowFrame.lastUserAdjustedFrame(ViewerWindowKind::viewer);
    EXPECT_EQ(remembered.size(), adjusted.size());

    // The next window takes the frame, one step away from the first.
    ManagedViewerWindow *second = manager->openViewer(write("b.md"), {}, OpenDisposition::newWindow);
    ASSERT_TRUE(second);
    TabGroupWindow *next = TabGroupWindow::groupOf(second->documentWindow());
    // Had both files landed in one group, the size check below would compare the window with
    // itself.
    ASSERT_NE(next, group);
    EXPECT_EQ(next->geometry().size(), remembered.size());
    EXPECT_EQ(next->geometry().topLeft(),
              remembered.topLeft() + QPoint(WindowPlacement::cascadeStep, WindowPlacement::cascadeStep));
}

TEST_F(WindowFramesTest, TheSidebarOpensAtTheWidthTheUserLastGaveIt)
{
    // The stored toggle must say open here, or the sidebar would have no width to measure.
    defaults->setBool("SidebarLastToggledCollapsed", false);
    defaults->setInteger("ViewerSplitViewSidebarWidth", 310);
    auto *controller =
        static_cast<ViewerWindowController *>(manager->openViewer(write("a.md"), {}, OpenDisposition::newWindow));
    TabGroupWindow *group = TabGroupWindow::groupOf(controller->documentWindow());
    // At 1000 pixels the group has room for the widest sidebar this test expects, 480.
    group->resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    EXPECT_EQ(controller->splitView().sidebarWidth(), 310);

    // Widths outside the sidebar's limits are kept within them.
    controller->splitView().setSidebarWidth(5000);
    // The limits are 200 and 480: asking for 5000 gives 480, and asking for 120 gives 200.
    EXPECT_EQ(controller->splitView().sidebarWidth(), 480);
    controller->splitView().setSidebarWidth(120);
    EXPECT_EQ(controller->splitView().sidebarWidth(), 200);
}

// Viewer windows and folder tabs read the same width key. No collapsed flag is stored here, unlike
// in the viewer test.
TEST_F(WindowFramesTest, AFolderTabsSidebarOpensAtTheWidthTheUserLastGaveOne)
{
    defaults->setInteger("ViewerSplitViewSidebarWidth", 290);
    write("a.md");
    auto *tab =
        dynamic_cast<BlankTabWindowController *>(manager->openFolder(dir.path(), {}, OpenDisposition::newWindow));
    // Catches both a controller of another type, for which the cast gives null, and a folder tab
    // that has no sidebar.
    ASSERT_TRUE(tab && tab->splitView());
    TabGroupWindow *group = TabGroupWindow::groupOf(tab->documentWindow());
    group->resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    EXPECT_EQ(tab->splitView()->sidebarWidth(), 290);
}
