// Every hosted panel on a display server of its own (Xvfb, no window
// manager), where activation is real: each opens as the active window, a
// toggle closes it while it is in front and brings back the same window, and
// a panel behind another comes forward instead of closing. Run by the ctest
// entry panels_real_display; skipped elsewhere.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppStores.h"
#include "tandro/Menus/MainMenuCoordinator.h"
#include "tandro/Panels/HostedPanelPresenter.h"
#include "tests/tandro/Menus/MenuFakes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

class PanelsRealDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs a display: ctest panels_real_display runs it under Xvfb";
        coordinator = std::make_unique<MainMenuCoordinator>(host, MainMenuCoordinator::Stores{});
        coordinator->installMainMenu();
        presenter = std::make_unique<HostedPanelPresenter>(*defaults, stores.codeFontPreference,
                                                           stores.csvNumberFormatPreference, stores.bookmarkStore,
                                                           nullptr, nullptr);
        presenter->setKeyboardShortcutsSource(coordinator.get());
    }
    ~PanelsRealDisplayTest() override
    {
        presenter.reset();
        coordinator.reset();
        QCoreApplication::processEvents();
    }

    QWidget *window(HostedPanel panel) const
    {
        HostedPanelWindowController *controller = presenter->controller(panel);
        return controller ? controller->window() : nullptr;
    }
    static bool isActive(QWidget *window) { return window && window->isVisible() && window->isActiveWindow(); }

    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    AppStores stores{*defaults};
    test::FakeMainMenuHost host;
    std::unique_ptr<MainMenuCoordinator> coordinator;
    std::unique_ptr<HostedPanelPresenter> presenter;
};

const char *nameOf(HostedPanel panel)
{
    switch (panel) {
    case HostedPanel::about:
        return "about";
    case HostedPanel::settings:
        return "settings";
    case HostedPanel::bookmarks:
        return "bookmarks";
    case HostedPanel::featureOverview:
        return "featureOverview";
    case HostedPanel::keyboardShortcuts:
        return "keyboardShortcuts";
    case HostedPanel::aiIntegration:
        return "aiIntegration";
    case HostedPanel::ossLicenses:
        return "ossLicenses";
    }
    return "";
}

} // namespace

TEST_F(PanelsRealDisplayTest, EachPanelOpensInFrontClosesOnAToggleThereAndComesBackAsTheSameWindow)
{
    for (HostedPanel panel : allHostedPanels) {
        const char *name = nameOf(panel);
        ASSERT_TRUE(presenter->toggle(panel)) << name;
        QWidget *shown = window(panel);
        ASSERT_TRUE(shown) << name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return isActive(shown); }, 20000)) << name;

        ASSERT_TRUE(presenter->toggle(panel)) << name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }, 20000)) << name;

        ASSERT_TRUE(presenter->toggle(panel)) << name;
        EXPECT_EQ(window(panel), shown) << name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return isActive(shown); }, 20000)) << name;
        shown->close();
    }
}

TEST_F(PanelsRealDisplayTest, APanelBehindAnotherComesForwardInsteadOfClosing)
{
    ASSERT_TRUE(presenter->toggle(HostedPanel::keyboardShortcuts));
    QWidget *shortcuts = window(HostedPanel::keyboardShortcuts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isActive(shortcuts); }, 20000));
    ASSERT_TRUE(presenter->toggle(HostedPanel::about));
    QWidget *about = window(HostedPanel::about);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isActive(about); }, 20000));

    ASSERT_TRUE(presenter->toggle(HostedPanel::keyboardShortcuts));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isActive(shortcuts); }, 20000));
    EXPECT_TRUE(about->isVisible()) << "the panel left behind stays open";
}
