/*
 * Checks how document windows gather into tab groups: where a new tab goes, which one stays
 * selected, what a session snapshot keeps, how keys move between tabs and when an open request
 * reuses a window. Fake controllers own real document windows, so the grouping works on real
 * widgets while no document is loaded. A test typically shows one window, presents others from it
 * and reads the group's titles back in tab order. The desktop test also plays the window manager
 * over a second X connection. Groups have to be destroyed before the controllers, because the
 * controllers own the windows that serve as tabs.
 */
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowControlling.h"
#include "tandro/Windows/ViewerWindowOpenPolicy.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace tandro;

namespace {

using Role = ViewerWindowControlling::Role;

// A controller that owns its window, as the real ones do.
class FakeController final : public ViewerWindowControlling {
public:
    // An empty path stands for a tab without a file. Only the slide role gets a slide window;
    // viewer and blank tab roles both get the viewer kind.
    FakeController(Role role, QString path = {})
        : m_role(role), m_path(std::move(path)),
          m_window(std::make_unique<ViewerDocumentWindow>(role == Role::slide ? ViewerWindowKind::slide
                                                                              : ViewerWindowKind::viewer))
    {
        m_window->setController(this);
        // The part after the last slash becomes the title, so "/r/one.md" shows as "one.md". The
        // tests identify tabs by these titles.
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
    // Owned here even while a tab group is the window's parent widget. The group must let go of it
    // before this pointer deletes it.
    std::unique_ptr<ViewerDocumentWindow> m_window;
};

// Stands in for the window manager on an X server that has none (the suite
// runs the window tests again on one): a connection of its own that says
// which desktop is current, puts windows on desktops, and collects what it
// is asked through the root window. Closing the connection gives the root's
// redirection back.
class StandInWindowManager {
public:
    // xcb_connect() returns an object even when it fails, so the error has to be queried, and the
    // destructor disconnects in either case. On failure the root stays XCB_WINDOW_NONE and
    // redirecting() stays false.
    StandInWindowManager() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // The X server grants substructure redirection on a window to one client at a time. With a
        // window manager running the request fails, and the checked call waits for that answer, so
        // the error tells whether the role was free.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask));
        m_redirecting = !error;
        std::free(error);
    }
    ~StandInWindowManager() { xcb_disconnect(m_connection); }
    StandInWindowManager(const StandInWindowManager &) = delete;
    StandInWindowManager &operator=(const StandInWindowManager &) = delete;

    // False when the display is gone or a real window manager runs on it.
    bool redirecting() const { return m_redirecting; }
    xcb_window_t root() const { return m_root; }

    // Looks the atom up with only_if_exists at 0, so the name is created if nobody has used it
    // yet. Each call is a round trip to the server; a failed one yields XCB_ATOM_NONE.
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    void setCardinal(xcb_window_t window, const char *property, uint32_t value)
    {
        // Replaces the property with a single 32-bit value, so setting it again leaves no earlier
        // value behind.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_CARDINAL, 32, 1,
                            &value);
    }
    // Every request sent so far reached the server, and every event it
    // sent this connection before answering has arrived.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    // One message asking for a window to be moved: the window it names and the index of the
    // desktop wanted.
    struct DesktopRequest {
        xcb_window_t window;
        uint32_t desktop;
    };
    // Empties the event queue and returns the desktop requests in order of arrival. Other events
    // are dropped, so a second call would report only what came in since.
    QList<DesktopRequest> desktopRequests()
    {
        // xcb_poll_for_queued_event() looks only at events already read from the connection.
        // Without this round trip, requests still on their way would be missed.
        sync();
        const xcb_atom_t wmDesktop = atom("_NET_WM_DESKTOP");
        QList<DesktopRequest> requests;
        while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
            // The top bit of the response type marks an event sent by a client rather than
            // generated by the server. Client messages arrive with it set, so it is masked off
            // before comparing.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (message->type == wmDesktop)
                    requests.append({message->window, message->data.data32[0]});
            }
            // xcb hands over each event as malloc'ed memory that the caller has to free.
            std::free(event);
        }
        return requests;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    bool m_redirecting = false;
};

// The native id belongs to the top-level window, so all tabs of one group share it. The window
// must have been shown before, since windowHandle() is null until a native window exists.
xcb_window_t x11Window(const ViewerDocumentWindow *window)
{
    return static_cast<xcb_window_t>(window->window()->windowHandle()->winId());
}

class TabGroupingTest : public ::testing::Test {
protected:
    FakeController *make(Role role, const QString &path = {})
    {
        // Each controller has its own heap allocation, so the returned pointer stays valid when
        // the vector grows. It lives until TearDown().
        m_controllers.push_back(std::make_unique<FakeController>(role, path));
        return m_controllers.back().get();
    }
    // Titles in tab order. The window must already be in a group, as the result of groupOf() is
    // used without a check.
    static QStringList titles(const ViewerDocumentWindow *window)
    {
        QStringList result;
        for (const ViewerDocumentWindow *w : TabGroupWindow::groupOf(window)->windows())
            result.append(w->windowTitle());
        return result;
    }
    // Takes the source first, the other way round from present(), which wants the opened window
    // before its anchor.
    static void openAfter(FakeController *source, FakeController *opened, NewTabPlacement placement, bool select)
    {
        ViewerTabGrouping::present(opened->window(), source->window(), placement, select,
                                   [](ViewerDocumentWindow *shown) { shown->showWindow(); });
    }
    void TearDown() override
    {
        // Groups first: they hand their tabs back to the controllers.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        // Runs after the groups are gone, because this deletes the document windows themselves.
        m_controllers.clear();
    }

    std::vector<std::unique_ptr<FakeController>> m_controllers;
};

TEST_F(TabGroupingTest, TabsOpenedBehindTheSelectedOneNeverTakeTheWindowForAMoment)
{
    FakeController *a = make(Role::viewer, "/r/A");
    a->window()->showWindow();
    TabGroupWindow *group = TabGroupWindow::groupOf(a->window());
    QStringList titlesShown;
    // Connected once the group already shows A, so the list holds only title changes caused by the
    // tabs added below. A tab selected even briefly would leave its title here.
    QObject::connect(group, &QWidget::windowTitleChanged, group,
                     [&titlesShown](const QString &title) { titlesShown.append(title); });
    for (const char *path : {"/r/1", "/r/2"}) {
        FakeController *opened = make(Role::viewer, path);
        openAfter(a, opened, NewTabPlacement::end, false);
        EXPECT_FALSE(opened->window()->isVisible()) << path;
    }
    EXPECT_EQ(titlesShown, QStringList()) << "the window's title flashed the tabs behind";
    EXPECT_EQ(group->selectedWindow(), a->window());
    EXPECT_TRUE(group->isVisible());
}

TEST_F(TabGroupingTest, TabsOpenedAfterTheSourceLineUpAndTheChainRestartsWhenTheLastIsClosed)
{
    FakeController *a = make(Role::viewer, "/r/A");
    a->window()->showWindow();
    FakeController *one = make(Role::viewer, "/r/1");
    FakeController *two = make(Role::viewer, "/r/2");
    FakeController *three = make(Role::viewer, "/r/3");
    // Every tab is opened from A, yet each goes behind the one opened before it. Placing each
    // directly after A would give A, 3, 2, 1.
    for (FakeController *c : {one, two, three})
        openAfter(a, c, NewTabPlacement::afterSource, false);
    EXPECT_EQ(titles(a->window()), (QStringList{"A", "1", "2", "3"}));
    // Not selected: the source stays the selected tab.
    EXPECT_EQ(TabGroupWindow::groupOf(a->window())->selectedWindow(), a->window());

    // 3 was the last tab opened from A, so closing it ends the chain and 4 goes directly after A,
    // ahead of 1 and 2.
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
    // A is still the source although B now stands after it, so C shows that this placement counts
    // from the end of the group and not from the source.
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
    // The refusal works the other way too: a slide window's group takes no viewer as a second tab.
    EXPECT_FALSE(TabGroupWindow::groupOf(slide->window())->addWindow(make(Role::viewer, "/r/B")->window()));
}

TEST_F(TabGroupingTest, SnapshotHoldsViewerPathsOnlyAndNoFrameInFullScreen)
{
    FakeController *blank = make(Role::blankTab);
    blank->window()->showWindow();
    openAfter(blank, make(Role::viewer, "/r/one.md"), NewTabPlacement::end, false);
    // The slide gets a window of its own, which is why its path is absent from the snapshot
    // although it was opened between the two viewers.
    openAfter(blank, make(Role::slide, "/r/slide.md"), NewTabPlacement::end, false);
    openAfter(blank, make(Role::viewer, "/r/two.md"), NewTabPlacement::end, false);

    std::optional<SessionTabGroup> group = ViewerTabGrouping::tabGroup(blank->window());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->paths, (QStringList{"/r/one.md", "/r/two.md"}));
    EXPECT_FALSE(group->selectedPath); // the blank tab is selected
    EXPECT_TRUE(group->frame);

    TabGroupWindow::groupOf(blank->window())->showFullScreen();
    // The snapshot itself still exists in full screen; only its frame is left out.
    EXPECT_FALSE(ViewerTabGrouping::tabGroup(blank->window())->frame);

    // A group whose only tab has no file has no path to record, so there is no snapshot at all
    // rather than an empty one.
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
    // All three windows are passed together: a and b share a group with a selected, while the
    // third is the selected tab of its own group.
    ViewerTabGrouping::syncWindowsMenuMembership({a->window(), b->window(), alone->window()});
    EXPECT_FALSE(a->window()->isExcludedFromWindowsMenu());
    EXPECT_TRUE(b->window()->isExcludedFromWindowsMenu());
    EXPECT_FALSE(alone->window()->isExcludedFromWindowsMenu());
}

// Covers five windows in one call: two tabs of a group on desktop 0 while desktop 1 is current,
// one window already on 1, one on all desktops and one never shown. Only the group may be asked to
// move.
TEST_F(TabGroupingTest, AWindowLeftOnAnotherDesktopIsAskedOntoTheCurrentOneOnce)
{
    FakeController *away = make(Role::viewer, "/r/A");
    away->window()->showWindow();
    FakeController *tab = make(Role::viewer, "/r/B");
    openAfter(away, tab, NewTabPlacement::end, false);
    FakeController *here = make(Role::viewer, "/r/C");
    here->window()->showWindow();
    FakeController *everywhere = make(Role::viewer, "/r/D");
    everywhere->window()->showWindow();
    FakeController *neverShown = make(Role::viewer, "/r/E");
    const QList<ViewerDocumentWindow *> windows{away->window(), tab->window(), here->window(), everywhere->window(),
                                                neverShown->window()};
    // Waiting for exposure ensures that the native windows exist, which x11Window() relies on
    // below.
    for (FakeController *shown : {away, here, everywhere})
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown->window()->window()));

    // Null when Qt runs on a platform other than X11, for instance offscreen.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        // No display server here lets an application move its windows
        // between desktops: nothing happens.
        ViewerTabGrouping::rescueWindowsDetachedFromSpace(windows);
        EXPECT_TRUE(away->window()->window()->isVisible());
        return;
    }
    // Created only after the windows are on screen. Once redirection is held, the server turns map
    // requests into events for this connection, and nothing here answers them, so a window shown
    // later would stay unmapped.
    StandInWindowManager desktops;
    if (!desktops.redirecting())
        GTEST_SKIP() << "a window manager keeps this display's desktops";
    // Before any desktop was named nothing is asked.
    ViewerTabGrouping::rescueWindowsDetachedFromSpace(windows);
    desktops.setCardinal(desktops.root(), "_NET_CURRENT_DESKTOP", 1);
    desktops.setCardinal(x11Window(away->window()), "_NET_WM_DESKTOP", 0);
    desktops.setCardinal(x11Window(here->window()), "_NET_WM_DESKTOP", 1);
    // The window manager standard reserves 0xFFFFFFFF for a window on all desktops, so it is not a
    // desktop differing from the current one.
    desktops.setCardinal(x11Window(everywhere->window()), "_NET_WM_DESKTOP", 0xFFFFFFFF);
    // The application reads these properties over a connection of its own, so they must have
    // reached the server before the next call.
    desktops.sync();

    ViewerTabGrouping::rescueWindowsDetachedFromSpace(windows);
    std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    const QList<StandInWindowManager::DesktopRequest> requests = desktops.desktopRequests();
    // The queue was not read after the earlier call either, so the count of one also proves that
    // nothing was asked before a current desktop was named.
    ASSERT_EQ(requests.size(), 1) << "one request for the group of two tabs, none for the others";
    EXPECT_EQ(requests[0].window, x11Window(away->window()));
    EXPECT_EQ(requests[0].desktop, 1u);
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
    // Two rows change the request. A new tab anchored at a slide window becomes a new window, as
    // slide windows take no tabs, and the current tab anchored at a blank tab becomes a new tab.
    // The other rows pass through unchanged.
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
    // Has the same path as inGroup but stands in a group of its own, so only the group tells the
    // two apart.
    FakeController *elsewhere = make(Role::viewer, "/r/f");
    elsewhere->window()->showWindow();
    FakeController *slide = make(Role::slide, "/r/f");

    using namespace ViewerWindowOpenPolicy;
    // The slide comes first so that taking simply the first entry would fail. With currentTab the
    // first viewer wins wherever it is; with newTab only one in the anchor's group counts, and
    // without an anchor none does.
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
    // b was placed at the end and does not count as opened after a, so c goes directly behind a
    // and the order becomes a, c, b.
    openAfter(a, c, NewTabPlacement::afterSource, false);
    TabGroupWindow *group = TabGroupWindow::groupOf(a->window());
    // The key presses below are sent to the group's window, so the test first waits for it to be
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    EXPECT_EQ(titles(a->window()), (QStringList{"a.md", "c.pdf", "b.csv"}));

    QTest::keyClick(group, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(group->selectedWindow(), c->window());
    EXPECT_EQ(group->windowTitle(), QStringLiteral("c.pdf"));
    QTest::keyClick(group, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(group->selectedWindow(), b->window());
    QTest::keyClick(group, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(group->selectedWindow(), c->window());

    // Closes the selected tab, which is c at this point, and leaves a and b.
    QTest::keyClick(group, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(titles(a->window()), (QStringList{"a.md", "b.csv"}));
    // The closed tab was the anchor's last spawned tab: the next one goes
    // right after the anchor again.
    FakeController *d = make(Role::viewer, "/r/d.md");
    openAfter(a, d, NewTabPlacement::afterSource, false);
    EXPECT_EQ(titles(a->window()), (QStringList{"a.md", "d.md", "b.csv"}));
}

// The tab window answers every key the command table lists for the next and
// the previous tab, the keys the keyboard-shortcuts panel shows.
TEST_F(TabGroupingTest, TheTabKeysAreTheRowsOfTheCommandTable)
{
    FakeController *a = make(Role::viewer, "/r/a.md");
    a->window()->showWindow();
    FakeController *b = make(Role::viewer, "/r/b.md");
    FakeController *c = make(Role::viewer, "/r/c.md");
    openAfter(a, b, NewTabPlacement::end, false);
    openAfter(a, c, NewTabPlacement::end, false);
    TabGroupWindow *group = TabGroupWindow::groupOf(a->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    ASSERT_EQ(titles(a->window()), (QStringList{"a.md", "b.md", "c.md"}));
    // Starts at the first tab. Two keys forward lead from index 0 to 2 and two keys back lead to 0
    // again, so with three tabs no step runs past an end.
    group->selectWindow(a->window());
    for (const auto &[command, step] : {std::pair{Command::showNextTab, 1}, std::pair{Command::showPreviousTab, -1}}) {
        const QList<QKeySequence> keys = CommandTable::row(command).windowKeys;
        // The walk depends on exactly two keys for each direction; a third would go beyond the
        // last tab and before + step would no longer hold.
        ASSERT_EQ(keys.size(), 2);
        for (const QKeySequence &key : keys) {
            const qsizetype before = group->windows().indexOf(group->selectedWindow());
            QTest::keySequence(group, key);
            EXPECT_EQ(group->windows().indexOf(group->selectedWindow()), before + step) << key.toString().toStdString();
        }
    }
}

TEST_F(TabGroupingTest, CtrlTAsksTheSelectedWindowForANewTabAndTheLastTabClosesTheGroup)
{
    FakeController *a = make(Role::viewer, "/r/a.md");
    int requests = 0;
    // Only counts the requests and opens nothing, so the group still has its single tab when it is
    // closed below.
    QObject::connect(a->window(), &ViewerDocumentWindow::newTabRequested, [&](ViewerDocumentWindow *sender) {
        EXPECT_EQ(sender, a->window());
        ++requests;
    });
    a->window()->showWindow();
    // A QPointer turns null when the group is destroyed, which is how the test sees that closing
    // the last tab also ended the group.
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
    // b is opened selected, so moving it out takes away the first group's selected tab and a has
    // to become selected in its place.
    openAfter(a, b, NewTabPlacement::end, true);
    TabGroupWindow *first = TabGroupWindow::groupOf(a->window());
    TabGroupWindow *second = first->moveToNewGroup(b->window());
    EXPECT_NE(first, second);
    EXPECT_EQ(titles(a->window()), QStringList{"a.md"});
    EXPECT_EQ(titles(b->window()), QStringList{"b.md"});
    EXPECT_EQ(first->selectedWindow(), a->window());
}

} // namespace
