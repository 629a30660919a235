// The panels' windows: made once and kept, toggled closed when in front and
// shown otherwise, the settings window at its saved frame across launches,
// and settings changes reaching every open window's page.
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppStores.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Panels/HostedPanelPresenter.h"
#include "tandro/Panels/SettingsView.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/WindowFrameStore.h"
#include "tests/tandro/Windows/WindowPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Members are built in declaration order, and stores is initialised from *defaults, so defaults
// has to stay above it. Each test makes its own presenter; calling makePresenter() again over the
// same defaults stands in for a relaunch.
class HostedPanelPresenterTest : public ::testing::Test {
protected:
    ~HostedPanelPresenterTest() override
    {
        // The presenter goes while the stores and defaults it was given still exist, and pending
        // events then run before those are destroyed too.
        presenter.reset();
        QCoreApplication::processEvents();
    }
    void makePresenter(ViewerWindowManager *manager = nullptr)
    {
        // The new presenter is complete before the assignment destroys the old one, so on a second
        // call both exist for a moment over the same defaults.
        presenter = std::make_unique<HostedPanelPresenter>(*defaults, stores.codeFontPreference,
                                                           stores.csvNumberFormatPreference, stores.bookmarkStore,
                                                           nullptr, manager);
    }

    // Held in memory, so a test starts from empty settings, and what one presenter saves is still
    // there for the next one in the same test.
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    AppStores stores{*defaults};
    std::unique_ptr<HostedPanelPresenter> presenter;
};

} // namespace

TEST_F(HostedPanelPresenterTest, ToggleClosesThePanelInFrontAndShowsTheSameWindowWithItsStateAgain)
{
    makePresenter();
    ASSERT_TRUE(presenter->toggle(HostedPanel::settings));
    HostedPanelWindowController *controller = presenter->controller(HostedPanel::settings);
    ASSERT_NE(controller, nullptr);
    QWidget *window = controller->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Settings"));
    auto *view = qobject_cast<SettingsView *>(controller->view());
    ASSERT_NE(view, nullptr);
    // A changed value to look for after the window has been closed and shown again.
    view->sizeStepper()->setValue(14);

    // In front: the toggle closes it, and the window is kept.
    bool front = true;
    // The answer is read through a reference, so assigning to the local further down switches the
    // toggle's choice without any real window activation.
    controller->isFrontmost = [&] { return front; };
    presenter->toggle(HostedPanel::settings);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(presenter->controller(HostedPanel::settings), controller);

    // Not in front: shown again, the same window and view, state kept.
    front = false;
    presenter->toggle(HostedPanel::settings);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(presenter->controller(HostedPanel::settings)->window(), window);
    EXPECT_EQ(view->sizeStepper()->value(), 14);

    // Open but not in front: brought forward, not closed.
    presenter->toggle(HostedPanel::settings);
    // The answer is still false here, so being visible is not enough for a toggle to close the
    // window.
    EXPECT_TRUE(window->isVisible());
}

namespace {

// The main menu's side of the keyboard-shortcuts panel.
struct CountingShortcutsSource final : KeyboardShortcutsSource {
    // Counts the calls, so a test can tell a kept view from one made again.
    int made = 0;
    QWidget *makeKeyboardShortcutsView() override
    {
        ++made;
        // Made without a parent, so the view is the caller's to place in a window and own.
        auto *view = new QWidget;
        view->setObjectName(QStringLiteral("shortcuts"));
        return view;
    }
};

} // namespace

TEST_F(HostedPanelPresenterTest, EveryKindOpensWithItsTitleAndSizes)
{
    makePresenter();
    // Before the main menu exists the shortcuts' view cannot be made.
    EXPECT_FALSE(presenter->toggle(HostedPanel::keyboardShortcuts));
    // A refused toggle leaves no controller behind, so the same panel can be opened in the loop
    // below once a source is set.
    EXPECT_EQ(presenter->controller(HostedPanel::keyboardShortcuts), nullptr);
    CountingShortcutsSource shortcuts;
    presenter->setKeyboardShortcutsSource(&shortcuts);
    for (HostedPanel panel : allHostedPanels) {
        ASSERT_TRUE(presenter->toggle(panel));
        const HostedPanelWindowSpec spec = windowSpec(panel);
        QWidget *window = presenter->controller(panel)->window();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), localized(spec.titleKey));
        // The string keys are dotted. The comparison above would also hold if both sides were the
        // raw key, so a dot in the title is checked for separately.
        EXPECT_FALSE(window->windowTitle().contains(QLatin1Char('.'))) << spec.titleKey;
        // The minimum is optional; a panel without one is checked for its visibility and title
        // alone.
        if (spec.minimumSize) {
            EXPECT_GE(window->width(), spec.minimumSize->width()) << spec.titleKey;
            EXPECT_GE(window->height(), spec.minimumSize->height()) << spec.titleKey;
        }
    }
    // The shortcuts' view was made once, and is kept closed and shown again.
    QWidget *window = presenter->controller(HostedPanel::keyboardShortcuts)->window();
    window->close();
    ASSERT_TRUE(presenter->toggle(HostedPanel::keyboardShortcuts));
    EXPECT_TRUE(window->isVisible());
    // One call covers both the opening in the loop and the reopening here; the refused toggle at
    // the start came before this source was set.
    EXPECT_EQ(shortcuts.made, 1);
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("shortcuts")));
    // The source is a local of this test while the presenter lives until the fixture is destroyed,
    // so the pointer is cleared before the local goes away.
    presenter->setKeyboardShortcutsSource(nullptr);
}

TEST_F(HostedPanelPresenterTest, AWindowWithoutAFrameNameIsCentredWhenShownFromHiddenButNotMovedWhileOpen)
{
    makePresenter();
    presenter->toggle(HostedPanel::about);
    HostedPanelWindowController *controller = presenter->controller(HostedPanel::about);
    QWidget *window = controller->window();
    const QRect area = window->screen()->availableGeometry();
    // Only the horizontal position is compared. QRect works out its centre in whole pixels, so an
    // area from 0 to 1279 has its centre at 639, not 639.5; the one pixel of slack absorbs that
    // rounding.
    const auto centred = [&] { return qAbs(window->geometry().center().x() - area.center().x()) <= 1; };
    EXPECT_TRUE(centred());

    // Near the corner, a window left alone cannot be mistaken for one that was centred again.
    window->move(area.topLeft() + QPoint(5, 5));
    // With the window reported as not in front, the next toggle brings it forward instead of
    // closing it.
    controller->isFrontmost = [] { return false; };
    presenter->toggle(HostedPanel::about);
    EXPECT_EQ(window->pos(), area.topLeft() + QPoint(5, 5));

    // Closing hides the window, so the next toggle shows it from hidden and centres it; the corner
    // position is not remembered.
    window->close();
    presenter->toggle(HostedPanel::about);
    EXPECT_TRUE(centred());
}

TEST_F(HostedPanelPresenterTest, TheSettingsWindowOpensAtItsSavedFrameAlsoAfterARelaunch)
{
    // Nothing saved: centred, and nothing written by showing it.
    makePresenter();
    presenter->toggle(HostedPanel::settings);
    QWidget *window = presenter->controller(HostedPanel::settings)->window();
    const QRect area = window->screen()->availableGeometry();
    EXPECT_LE(qAbs(window->geometry().center().x() - area.center().x()), 1);

    window->move(area.topLeft() + QPoint(30, 40));
    window->close();
    // Read after the close, by which time the moved frame has to be stored.
    const std::optional<QString> saved = defaults->string(QStringLiteral("SettingsWindow"));
    ASSERT_TRUE(saved.has_value());
    // Only the position is compared, as the size is the window's own choice. For an area starting
    // at 0,0 the prefix is "30 40 ", and its last space keeps a y of 400 from matching.
    EXPECT_TRUE(saved->startsWith(QStringLiteral("%1 %2 ").arg(area.x() + 30).arg(area.y() + 40)))
        << saved->toStdString();

    // A new process over the same settings.
    makePresenter();
    // The first presenter's window is gone, so the position can only come from the stored text.
    presenter->toggle(HostedPanel::settings);
    EXPECT_EQ(presenter->controller(HostedPanel::settings)->window()->pos(), area.topLeft() + QPoint(30, 40));

    // A frame that cannot be read, or lies off every screen, is not used as it is.
    for (const QString &stored :
         {QStringLiteral("a b c d"), QStringLiteral("1 2 0 5"), QStringLiteral("90000 90000 400 300")}) {
        // Each text replaces the last before a new presenter reads it. The first has no numbers,
        // the second has four but a width of 0, and the third is well formed but far outside the
        // screen.
        defaults->setString(QStringLiteral("SettingsWindow"), stored);
        makePresenter();
        presenter->toggle(HostedPanel::settings);
        const QRect frame = presenter->controller(HostedPanel::settings)->window()->geometry();
        // Overlapping the available area is enough; where exactly the window falls back to is left
        // open.
        EXPECT_TRUE(area.intersects(frame)) << stored.toStdString();
    }
}

TEST(HostedPanelFrame, DescriptorsThatAreNotFourSaneNumbersAreRefused)
{
    EXPECT_EQ(WindowFrameStore::frameFromDescriptor(QStringLiteral("10 20 460 310"), QSize(1, 1)),
              QRect(10, 20, 460, 310));
    // A negative x is valid: a screen to the left of the primary one has negative coordinates.
    EXPECT_EQ(WindowFrameStore::frameFromDescriptor(QStringLiteral("-1600 0 460 310"), QSize(1, 1)),
              QRect(-1600, 0, 460, 310));
    // Between them these have too few or too many fields, a size of zero or below, an outsized
    // width, and a letter or a fraction where a whole number belongs.
    for (const char *bad : {"", "10 20 460", "10 20 460 310 5", "10 20 0 310", "10 20 460 -1", "x 20 460 310",
                            "10 20 99999999 310", "10.5 20 460 310"})
        EXPECT_FALSE(WindowFrameStore::frameFromDescriptor(QString::fromLatin1(bad), QSize(1, 1))) << bad;
}

namespace {

// Settings changed in the panel reach the page of every open window.
class SettingsBroadcastTest : public HostedPanelPresenterTest {
protected:
    SettingsBroadcastTest()
    {
        // The constructor body runs after all members are initialised, so the loader and index
        // declared below it are ready to be handed over.
        manager = makeViewerWindowManager(stores, ViewerGitServices{&diffLoader, fileIndex, nullptr});
    }
    // A derived destructor runs before its base's, so the windows and the manager are gone before
    // the presenter is reset.
    ~SettingsBroadcastTest() override
    {
        // The list is returned by value, so deleting windows inside the loop does not disturb the
        // iteration.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        manager.reset();
        // Objects released with deleteLater wait for a running event loop to free them. None runs
        // here, so their deletion is asked for by event type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Writes a small CSV file under the given name and opens it through the manager. The returned
    // controller is not the caller's to delete.
    ViewerWindowController *open(const QString &name, OpenDisposition disposition)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Seven digits make the setting visible: grouped the amount reads 1,234,567 and ungrouped
        // 1234567, and neither text contains the other.
        file.write("item,amount\nrent,1234567\n");
        file.close();
        // The cast is unchecked and relies on the manager made in the constructor handing out
        // controllers of this type.
        auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(file.fileName(), {}, disposition));
        controller->documentWindow()->showWindow();
        return controller;
    }

    QTemporaryDir dir;
    GitDiffLoader diffLoader{
        std::make_shared<const GitDiffReader>(std::make_shared<const GitComparisonBaseResolver>())};
    std::shared_ptr<GitCommandFileIndex> fileIndex = std::make_shared<GitCommandFileIndex>(
        std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
    std::unique_ptr<ViewerWindowManager> manager;
};

const QString codeSize = QStringLiteral("document.documentElement.style.getPropertyValue('--tandro-code-font-size')");
// The result is wrapped in String() so that it can be compared with the text "true".
const QString groupedAmount = QStringLiteral("String(document.body.innerText.includes('1,234,567'))");
const QString plainAmount = QStringLiteral("String(document.body.innerText.includes('1234567'))");

} // namespace

TEST_F(SettingsBroadcastTest, ChangesInThePanelReachEveryOpenWindowAndNothingOnceTheManagerIsGone)
{
    ViewerWindowController *first = open("a.csv", OpenDisposition::currentTab);
    ViewerWindowController *second = open("b.csv", OpenDisposition::newWindow);
    // Both pages have to show the grouped amount first, so that what is seen later is a change to
    // a loaded page and not its first rendering.
    for (ViewerWindowController *controller : {first, second})
        ASSERT_TRUE(pageShows(controller, groupedAmount, QStringLiteral("true")));

    makePresenter(manager.get());
    presenter->toggle(HostedPanel::settings);
    auto *view = qobject_cast<SettingsView *>(presenter->controller(HostedPanel::settings)->view());
    // The stepper counts points and the page is asked for pixels: at 96 pixels and 72 points to
    // the inch, 18 * 96 / 72 = 24.
    view->sizeStepper()->setValue(18);
    view->groupingToggle()->setChecked(false);
    for (ViewerWindowController *controller : {first, second}) {
        EXPECT_TRUE(pageShows(controller, codeSize, QStringLiteral("24px")));
        EXPECT_TRUE(pageShows(controller, plainAmount, QStringLiteral("true")));
    }

    // Every window gone, then the manager: the preferences still change.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<TabGroupWindow *>(top))
            delete top;
    manager.reset();
    // Both values differ from those set above, 18 and off, so each control really signals a change
    // with no manager left to receive it.
    view->sizeStepper()->setValue(20);
    view->groupingToggle()->setChecked(true);
    EXPECT_EQ(stores.codeFontPreference.fontSizePoints(), 20.0);
    EXPECT_TRUE(stores.csvNumberFormatPreference.grouping());
}

TEST_F(HostedPanelPresenterTest, TheBookmarkManagerIsHostedAndKeepsItsFrameUnderItsOwnName)
{
    makePresenter();
    ASSERT_TRUE(presenter->toggle(HostedPanel::bookmarks));
    HostedPanelWindowController *controller = presenter->controller(HostedPanel::bookmarks);
    EXPECT_NE(qobject_cast<BookmarkManagerView *>(controller->view()), nullptr);
    QWidget *window = controller->window();
    const QRect area = window->screen()->availableGeometry();
    // The size is set explicitly so that it can be recognised in the stored text and again after
    // the relaunch.
    window->setGeometry(QRect(area.topLeft() + QPoint(10, 20), QSize(600, 450)));
    window->close();
    // Closing this window must not write under the settings window's name.
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("SettingsWindow")));
    const std::optional<QString> saved = defaults->string(QStringLiteral("BookmarkManagerWindow"));
    ASSERT_TRUE(saved.has_value());
    // The size comes last in the stored frame; the leading space keeps a width such as 1600 from
    // matching.
    EXPECT_TRUE(saved->endsWith(QStringLiteral(" 600 450"))) << saved->toStdString();

    makePresenter();
    presenter->toggle(HostedPanel::bookmarks);
    EXPECT_EQ(presenter->controller(HostedPanel::bookmarks)->window()->size(), QSize(600, 450));
}
