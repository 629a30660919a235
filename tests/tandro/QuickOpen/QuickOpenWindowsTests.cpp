// Quick open over real viewer windows: the panel inside the window, typed
// to, moved through with the arrows, a choice opened in the window, and the
// panel gone on Escape and when the keyboard or the window goes elsewhere.
// Also runs on an X server of its own (windows_real_display).
// TANDRO_WINDOWS_SHOTS=<folder> saves screenshots for a person to look at.
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/QuickOpen/QuickOpenCoordinator.h"
#include "tandro/QuickOpen/QuickOpenView.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tests/support/InMemoryServices.h"
#include "tests/tandro/Windows/WindowShots.h"

#include "TandroKit/Files/PathKey.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tandro {
namespace {

// The selected tab of the window in front, as the application's main
// window is.
class FrontWindowHost final : public QuickOpenHost {
public:
    ViewerWindowController *activeViewerWindow() override
    {
        // Null when no window is set, when it has been destroyed (the QPointer clears itself), or
        // when the selected tab has a controller of another kind. A window that is set must have a
        // selected tab.
        return front ? dynamic_cast<ViewerWindowController *>(front->selectedWindow()->controller()) : nullptr;
    }
    BlankTabWindowController *activeBlankTab() override
    {
        return front ? dynamic_cast<BlankTabWindowController *>(front->selectedWindow()->controller()) : nullptr;
    }
    // Only records the path and opens nothing, so a test can tell this route from a viewer loading
    // the file.
    void openWithoutViewer(const QString &path) override { opened.append(path); }

    QPointer<TabGroupWindow> front;
    QStringList opened;
};

// Builds a manager, three files on disk and a coordinator over in-memory services. A test calls
// showViewer first and showPanel next, then sends keys to whatever holds the focus.
class QuickOpenWindowsTest : public ::testing::Test, protected test::InMemoryServices {
protected:
    QuickOpenWindowsTest()
    {
        manager = makeViewerWindowManager(stores, git);
        // Must be set before the first write(), which builds its paths on it. The same strings are
        // later compared with the candidates' urls and the viewer's file path, so all of them
        // share this one form.
        root = pathKey(dir.path());
        notes = write("notes.md", "# Notes\n\nText.\n");
        alpha = write("alpha.md", "# Alpha\n");
        gamma = write("projects/archive/2024/quarterly/reports/gamma-summary.md", "# Gamma\n");
        coordinator = std::make_unique<QuickOpenCoordinator>(
            host, QuickOpenCoordinator::Dependencies{fileIndex, nullptr, &bookmarks, nullptr});
    }
    ~QuickOpenWindowsTest() override
    {
        // The order matters: the coordinator goes while the windows that hold its panel still
        // exist, then the windows, then their manager. The services come from a base class and
        // outlive this body, so nothing that uses them may be left for later.
        coordinator.reset();
        // topLevelWidgets() returns a list of its own, so deleting windows does not disturb the
        // loop.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        manager.reset();
        // Objects given to deleteLater() would otherwise wait for an event loop that does not run
        // between tests, so they are deleted here by name of the event.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Creates the parent folders as needed, five of them for gamma-summary.md. The file is closed,
    // and so flushed, when the function returns. A failed open is recorded without stopping the
    // test, because ASSERT_ macros cannot be used in a function that returns a value.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = root + "/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // Opens path and makes its window the active one. Waiting for activation is essential: without
    // an active window QApplication::focusWidget() is null and press() and type() have no target.
    // Until front is set on the last step, the host reports no viewer.
    TabGroupWindow *showViewer(const QString &path)
    {
        ManagedViewerWindow *viewer = manager->openViewer(path, {}, OpenDisposition::currentTab);
        EXPECT_TRUE(viewer);
        TabGroupWindow *group = TabGroupWindow::groupOf(viewer->documentWindow());
        group->resize(1100, 720);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(group));
        group->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(group));
        host.front = group;
        return group;
    }
    // Call it only while no panel is up: toggle() closes an open one, and this would then record a
    // failure and return null. It waits for loading to end so that queries meet the full candidate
    // list. The pointer is good only until the panel is dismissed.
    QuickOpenView *showPanel()
    {
        coordinator->toggle();
        QuickOpenView *panel = coordinator->panelController().panel();
        EXPECT_TRUE(panel);
        if (panel) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->model().isLoading(); }, 10000));
        }
        return panel;
    }
    // Keys go where a person's would: to the focused widget.
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    // Members are destroyed from the bottom up, so the files stay on disk until everything that
    // may read them is gone, and the host outlives the coordinator that refers to it.
    QTemporaryDir dir;
    QString root, notes, alpha, gamma;
    std::unique_ptr<ViewerWindowManager> manager;
    FrontWindowHost host;
    std::unique_ptr<QuickOpenCoordinator> coordinator;
};

TEST_F(QuickOpenWindowsTest, TypeMoveAndReturnOpensTheFileInTheWindowItself)
{
    TabGroupWindow *group = showViewer(notes);
    auto *viewer = host.activeViewerWindow();
    QuickOpenView *panel = showPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->window(), group) << "inside the window, not a window of its own";
    EXPECT_EQ(panel->width(), QuickOpenView::panelWidth);
    EXPECT_EQ(panel->x(), (group->width() - panel->width()) / 2);
    // The fraction is cut, not rounded: a height of 720 gives 158.4 and so 158.
    EXPECT_EQ(panel->y(), int(0.22 * group->height()));
    ASSERT_EQ(QApplication::focusWidget(), panel->field());
    test::shootWindowLightAndDark(*group, "quick-open-initial");

    // The letters need not be adjacent: "gam" and "sum" are found on either side of the rest of
    // "gamma-summary".
    type("gamsum");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->model().candidates().isEmpty(); }, 5000));
    EXPECT_EQ(panel->model().candidates().first().url, gamma);
    test::shootWindowLightAndDark(*group, "quick-open-highlights");
    // Six presses, one for each letter of "gamsum", leave the field empty for the next query.
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    type("md");
    // All three files made by the fixture end in "md".
    ASSERT_GE(panel->model().candidates().size(), 3);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    EXPECT_EQ(panel->model().selectedIndex(), 1);
    // Copied before Return, because the panel and its model go away with the choice.
    const QString chosen = panel->model().candidates()[1].url;
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator->panelController().panel(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->currentFilePath() == chosen; }, 5000));
    EXPECT_EQ(host.activeViewerWindow(), viewer) << "no new window or tab";
    EXPECT_EQ(group->count(), 1);
    EXPECT_TRUE(host.opened.isEmpty());
}

TEST_F(QuickOpenWindowsTest, EscapeFocusElsewhereAndAnotherWindowDismissWithoutOpening)
{
    TabGroupWindow *group = showViewer(notes);
    auto *viewer = host.activeViewerWindow();
    // Taken before the panel appears, as this is the widget that must get the focus back.
    QWidget *before = QApplication::focusWidget();

    QuickOpenView *panel = showPanel();
    ASSERT_TRUE(panel);
    type("alpha");
    press(Qt::Key_Escape);
    EXPECT_FALSE(coordinator->panelController().panel());
    EXPECT_EQ(QApplication::focusWidget(), before) << "the keyboard goes back where it was";
    EXPECT_EQ(viewer->currentFilePath(), notes);

    panel = showPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->field()->text().isEmpty()) << "every showing starts afresh";
    QWidget *other = nullptr;
    for (QWidget *widget : group->findChildren<QWidget *>()) {
        // Looks for a widget that a click could focus outside the panel. The panel itself is
        // excluded separately, since isAncestorOf() does not count a widget as its own ancestor.
        if (widget->isVisible() && (widget->focusPolicy() & Qt::ClickFocus) && !panel->isAncestorOf(widget) &&
            widget != panel) {
            other = widget;
            break;
        }
    }
    ASSERT_TRUE(other);
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(coordinator->panelController().panel());

    ASSERT_TRUE(showPanel());
    QWidget elsewhere;
    elsewhere.resize(300, 200);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // Activation changes come through the windowing system, so this dismissal is waited for, while
    // a focus change within the window is checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !coordinator->panelController().panel(); }, 2000));

    // The other window is still the active one, and the panel needs the keyboard in the group to
    // be typed to.
    group->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    ASSERT_TRUE(showPanel());
    coordinator->toggle();
    EXPECT_FALSE(coordinator->panelController().panel()) << "the command again closes it";
    // By now the panel has closed in four ways: Escape, focus, another window and the command.
    // None of them may open a file.
    EXPECT_EQ(viewer->currentFilePath(), notes);
}

TEST_F(QuickOpenWindowsTest, NoticesAndALongPathAsAPersonSeesThem)
{
    TabGroupWindow *group = showViewer(gamma);
    QuickOpenView *panel = showPanel();
    ASSERT_TRUE(panel);
    type("zzzz");
    EXPECT_FALSE(panel->noticeText().isEmpty());
    test::shootWindowLightAndDark(*group, "quick-open-no-matches");
    panel->field()->clear();
    type(root + "/nowhere/");
    // No folder of this name was created, so listing it has to fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().pathListingFailed(); }, 5000));
    test::shootWindowLightAndDark(*group, "quick-open-listing-failed");
    panel->field()->clear();
    type(root + "/projects/archive/2024/quarterly/reports/g");
    // The size is tested first, so that row 0 is never read from an empty list while the listing
    // is still on its way.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel->model().candidates().size() == 1 && panel->model().candidates()[0].url == gamma; }, 5000));
    // The panel is open during the resize and must follow it. By the placement rule a width of 520
    // leaves 520 - 32 = 488 for it, and the long path has to be shortened to fit.
    group->resize(520, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->width() < QuickOpenView::panelWidth; }, 2000));
    // QRect::right() is x + width - 1, the last pixel inside the panel.
    EXPECT_LE(panel->geometry().right(), group->width() - QuickOpenPanelController::margin);
    test::shootWindowLightAndDark(*group, "quick-open-small-window-long-path");
}

TEST_F(QuickOpenWindowsTest, TheShownFileChosenWhileTheWindowListsAFolderBringsTheDocumentBack)
{
    showViewer(notes);
    ViewerWindowController *viewer = host.activeViewerWindow();
    viewer->presentFolder(root + "/projects");
    // The folder is presented asynchronously; going on earlier would test a window that still
    // shows its document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->presentedFolder().has_value(); }, 5000));
    QuickOpenView *panel = showPanel();
    ASSERT_TRUE(panel);
    type(notes);
    // Return at once: it waits for the typed folder's rows.
    press(Qt::Key_Return);
    // The chosen file is the one the viewer already has, so the path cannot show that anything
    // happened; the folder listing going away does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->presentedFolder(); }, 5000));
    EXPECT_EQ(viewer->currentFilePath(), notes);
}

TEST_F(QuickOpenWindowsTest, FromABlankTabTheChoiceGoesThroughTheOpener)
{
    TabGroupWindow *group = showViewer(notes);
    ViewerWindowControlling *blank = manager->openBlankTab(group->selectedWindow());
    ASSERT_TRUE(blank);
    // The new tab has to be selected, since the host looks only at the selected one. It then
    // reports a blank tab and no viewer.
    group->selectWindow(blank->documentWindow());
    ASSERT_TRUE(host.activeBlankTab());
    QuickOpenView *panel = showPanel();
    ASSERT_TRUE(panel);
    // Only alpha.md starts with "al" in that folder, so Return has a single possible choice even
    // though it is pressed before the rows are waited for.
    type(root + "/al");
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.opened.isEmpty(); }, 5000));
    EXPECT_EQ(host.opened, QStringList{alpha});
}

} // namespace
} // namespace tandro
