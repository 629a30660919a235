#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowControlling.h"
#include "tandro/Windows/ViewerWindowOpenPolicy.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tandro;

namespace {

using Role = ViewerWindowControlling::Role;

// A controller that owns its window, as the real ones do.
class FakeController final : public ViewerWindowControlling {
public:
    FakeController(Role role, QString path = {})
        : m_role(role), m_path(std::move(path)),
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
    ViewerDocumentWindow *window() const { return m_window.get(); }

private:
    Role m_role;
    QString m_path;
    std::unique_ptr<ViewerDocumentWindow> m_window;
};

class TabGroupingTest : public ::testing::Test {
protected:
    FakeController *make(Role role, const QString &path = {})
    {
        m_controllers.push_back(std::make_unique<FakeController>(role, path));
        return m_controllers.back().get();
    }
    static QStringList titles(const ViewerDocumentWindow *window)
    {
        QStringList result;
        for (const ViewerDocumentWindow *w : TabGroupWindow::groupOf(window)->windows())
            result.append(w->windowTitle());
        return result;
    }
    static void openAfter(FakeController *source, FakeController *opened, NewTabPlacement placement, bool select)
    {
        ViewerTabGrouping::present(opened->window(), source->window(), placement, select,
                                   [w = opened->window()] { w->showWindow(); });
    }
    void TearDown() override
    {
        // Groups first: they hand their tabs back to the controllers.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        m_controllers.clear();
    }

    std::vector<std::unique_ptr<FakeController>> m_controllers;
};

TEST_F(TabGroupingTest, TabsOpenedAfterTheSourceLineUpAndTheChainRestartsWhenTheLastIsClosed)
{
    FakeController *a = make(Role::viewer, "/r/A");
    a->window()->showWindow();
    FakeController *one = make(Role::viewer, "/r/1");
    FakeController *two = make(Role::viewer, "/r/2");
    FakeController *three = make(Role::viewer, "/r/3");
    for (FakeController *c : {one, two, three})
        openAfter(a, c, NewTabPlacement::afterSource, false);
    EXPECT_EQ(titles(a->window()), (QStringList{"A", "1", "2", "3"}));
    // Not selected: the source stays the selected tab.
    EXPECT_EQ(TabGroupWindow::groupOf(a->window())->selectedWindow(), a->window());

    three->window()->closeWindow();
    FakeController *four = make(Role::viewer, "/r/4");
    openAfter(a, four, NewTabPlacement::afterSource, true);
    EXPECT_EQ(titles(a->window()), (QStringList{"A", "4", "1", "2"}));
    EXPECT_EQ(TabGroupWindow::groupOf(a->window())->selectedWindow(), four->window());
}

TEST_F(TabGroupingTest, EndPlacementGoesAfterTheLastTabEvenFromTheFirst)
{
    FakeController *a = make(Role::viewer, "/r/A");
    a->window()->showWindow();
    openAfter(a, make(Role::viewer, "/r/B"), NewTabPlacement::end, false);
    openAfter(a, make(Role::viewer, "/r/C"), NewTabPlacement::end, false);
    EXPECT_EQ(titles(a->window()), (QStringList{"A", "B", "C"}));
}

TEST_F(TabGroupingTest, SlideWindowsStayOnTheirOwn)
{
    FakeController *a = make(Role::viewer, "/r/A");
    a->window()->showWindow();
    FakeController *slide = make(Role::slide, "/r/S");
    openAfter(a, slide, NewTabPlacement::end, true);
    EXPECT_NE(TabGroupWindow::groupOf(slide->window()), TabGroupWindow::groupOf(a->window()));
    EXPECT_EQ(titles(a->window()), QStringList{"A"});
    EXPECT_FALSE(TabGroupWindow::groupOf(slide->window())->addWindow(make(Role::viewer, "/r/B")->window()));
}

TEST_F(TabGroupingTest, SnapshotHoldsViewerPathsOnlyAndNoFrameInFullScreen)
{
    FakeController *blank = make(Role::blankTab);
    blank->window()->showWindow();
    openAfter(blank, make(Role::viewer, "/r/one.md"), NewTabPlacement::end, false);
    openAfter(blank, make(Role::slide, "/r/slide.md"), NewTabPlacement::end, false);
    openAfter(blank, make(Role::viewer, "/r/two.md"), NewTabPlacement::end, false);

    std::optional<SessionTabGroup> group = ViewerTabGrouping::tabGroup(blank->window());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->paths, (QStringList{"/r/one.md", "/r/two.md"}));
    EXPECT_FALSE(group->selectedPath); // the blank tab is selected
    EXPECT_TRUE(group->frame);

    TabGroupWindow::groupOf(blank->window())->showFullScreen();
    EXPECT_FALSE(ViewerTabGrouping::tabGroup(blank->window())->frame);

    FakeController *lone = make(Role::blankTab);
    lone->window()->showWindow();
    EXPECT_FALSE(ViewerTabGrouping::tabGroup(lone->window()));
}

TEST_F(TabGroupingTest, OnlyTheSelectedTabOfAGroupIsInTheWindowMenu)
{
    FakeController *a = make(Role::viewer, "/r/A");
    a->window()->showWindow();
    FakeController *b = make(Role::viewer, "/r/B");
    openAfter(a, b, NewTabPlacement::end, false);
    FakeController *alone = make(Role::viewer, "/r/C");
    alone->window()->showWindow();
    ViewerTabGrouping::syncWindowsMenuMembership({a->window(), b->window(), alone->window()});
    EXPECT_FALSE(a->window()->isExcludedFromWindowsMenu());
    EXPECT_TRUE(b->window()->isExcludedFromWindowsMenu());
    EXPECT_FALSE(alone->window()->isExcludedFromWindowsMenu());
}

TEST_F(TabGroupingTest, EffectiveDisposition)
{
    FakeController *viewer = make(Role::viewer, "/r/A");
    FakeController *slide = make(Role::slide, "/r/S");
    FakeController *blank = make(Role::blankTab);
    struct Case {
        OpenDisposition requested;
        ViewerDocumentWindow *anchor;
        OpenDisposition expected;
    };
    const Case cases[] = {
        {OpenDisposition::newTab, nullptr, OpenDisposition::newTab},
        {OpenDisposition::newTab, viewer->window(), OpenDisposition::newTab},
        {OpenDisposition::newTab, slide->window(), OpenDisposition::newWindow},
        {OpenDisposition::currentTab, nullptr, OpenDisposition::currentTab},
        {OpenDisposition::currentTab, viewer->window(), OpenDisposition::currentTab},
        {OpenDisposition::currentTab, blank->window(), OpenDisposition::newTab},
        {OpenDisposition::newWindow, blank->window(), OpenDisposition::newWindow},
        {OpenDisposition::slideWindow, viewer->window(), OpenDisposition::slideWindow},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ViewerWindowOpenPolicy::effectiveDisposition(c.requested, c.anchor), c.expected) << int(c.requested);
}

TEST_F(TabGroupingTest, ReusableController)
{
    FakeController *anchor = make(Role::viewer, "/r/anchor");
    anchor->window()->showWindow();
    FakeController *inGroup = make(Role::viewer, "/r/f");
    openAfter(anchor, inGroup, NewTabPlacement::end, false);
    FakeController *elsewhere = make(Role::viewer, "/r/f");
    elsewhere->window()->showWindow();
    FakeController *slide = make(Role::slide, "/r/f");

    using namespace ViewerWindowOpenPolicy;
    const QList<ViewerWindowControlling *> all{slide, elsewhere, inGroup};
    EXPECT_EQ(reusableController(all, OpenDisposition::currentTab, nullptr), elsewhere); // first viewer, never a slide
    EXPECT_EQ(reusableController({slide}, OpenDisposition::currentTab, nullptr), nullptr);
    EXPECT_EQ(reusableController(all, OpenDisposition::newTab, nullptr), nullptr);
    EXPECT_EQ(reusableController(all, OpenDisposition::newTab, anchor->window()), inGroup);
    EXPECT_EQ(reusableController({elsewhere}, OpenDisposition::newTab, anchor->window()), nullptr);
    EXPECT_EQ(reusableController(all, OpenDisposition::newWindow, anchor->window()), nullptr);
    EXPECT_EQ(reusableController(all, OpenDisposition::slideWindow, nullptr), nullptr);
}

TEST_F(TabGroupingTest, KeyboardSwitchesAndClosesTabsAndAClosedAnchorIsNoDanglingPointer)
{
    FakeController *a = make(Role::viewer, "/r/a.md");
    a->window()->showWindow();
    FakeController *b = make(Role::viewer, "/r/b.csv");
    FakeController *c = make(Role::viewer, "/r/c.pdf");
    openAfter(a, b, NewTabPlacement::end, false);
    openAfter(a, c, NewTabPlacement::afterSource, false);
    TabGroupWindow *group = TabGroupWindow::groupOf(a->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    EXPECT_EQ(titles(a->window()), (QStringList{"a.md", "c.pdf", "b.csv"}));

    QTest::keyClick(group, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(group->selectedWindow(), c->window());
    EXPECT_EQ(group->windowTitle(), QStringLiteral("c.pdf"));
    QTest::keyClick(group, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(group->selectedWindow(), b->window());
    QTest::keyClick(group, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(group->selectedWindow(), c->window());

    QTest::keyClick(group, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(titles(a->window()), (QStringList{"a.md", "b.csv"}));
    // The closed tab was the anchor's last spawned tab: the next one goes
    // right after the anchor again.
    FakeController *d = make(Role::viewer, "/r/d.md");
    openAfter(a, d, NewTabPlacement::afterSource, false);
    EXPECT_EQ(titles(a->window()), (QStringList{"a.md", "d.md", "b.csv"}));
}

TEST_F(TabGroupingTest, CtrlTAsksTheSelectedWindowForANewTabAndTheLastTabClosesTheGroup)
{
    FakeController *a = make(Role::viewer, "/r/a.md");
    int requests = 0;
    a->window()->setNewTabHandler([&](ViewerDocumentWindow *sender) {
        EXPECT_EQ(sender, a->window());
        ++requests;
    });
    a->window()->showWindow();
    QPointer<TabGroupWindow> group = TabGroupWindow::groupOf(a->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    QTest::keyClick(group, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(requests, 1);

    a->window()->closeWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return group.isNull(); }));
    EXPECT_EQ(a->window()->parentWidget(), nullptr); // the window is its controller's again
}

TEST_F(TabGroupingTest, MovingATabOutMakesAWindowOfItsOwn)
{
    FakeController *a = make(Role::viewer, "/r/a.md");
    a->window()->showWindow();
    FakeController *b = make(Role::viewer, "/r/b.md");
    openAfter(a, b, NewTabPlacement::end, true);
    TabGroupWindow *first = TabGroupWindow::groupOf(a->window());
    TabGroupWindow *second = first->moveToNewGroup(b->window());
    EXPECT_NE(first, second);
    EXPECT_EQ(titles(a->window()), QStringList{"a.md"});
    EXPECT_EQ(titles(b->window()), QStringList{"b.md"});
    EXPECT_EQ(first->selectedWindow(), a->window());
}

} // namespace
