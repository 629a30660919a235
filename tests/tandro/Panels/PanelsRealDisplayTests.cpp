// Every hosted panel on a display server of its own (Xvfb, no window
// manager), where activation is real: each opens as the active window, a
// toggle closes it while it is in front and brings back the same window, and
// a panel behind another comes forward instead of closing; the keyboard
// closes a panel, after what is open inside it. Run by the ctest
// entry panels_real_display; skipped elsewhere.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppStores.h"
#include "tandro/Bookmarks/BookmarkManagerPrompt.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"
#include "tandro/Menus/MainMenuCoordinator.h"
#include "tandro/Panels/HostedPanelPresenter.h"
#include "tandro/Panels/SettingsView.h"
#include "tests/tandro/Menus/MenuFakes.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// The application's side of a panel's keys: records each command, and
// toggles the settings panel as the application does.
struct PanelCommands final : HostedPanelCommandHost {
    HostedPanelPresenter *presenter = nullptr;
    QList<Command> performed;
    bool offers(Command command) const override { return command != Command::quickOpen; }
    void performFromPanel(Command command) override
    {
        performed.append(command);
        if (command == Command::settings)
            presenter->toggle(HostedPanel::settings);
    }
};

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
                                                           nullptr, nullptr, &commands);
        commands.presenter = presenter.get();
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
    PanelCommands commands;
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

// A panel is closed from the keyboard as a dialog is: Escape and Ctrl+W
// close it, and its own key toggles it shut; the application's keys work
// in it (Ctrl+Q quits), those it does not offer do nothing.
TEST_F(PanelsRealDisplayTest, APanelClosesOnEscapeCtrlWAndItsOwnKeyAndTakesTheApplicationsKeys)
{
    const auto showPanel = [&](HostedPanel panel) {
        if (!window(panel) || !window(panel)->isVisible()) {
            EXPECT_TRUE(presenter->toggle(panel));
        }
        QWidget *shown = window(panel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return isActive(shown); }, 20000)) << nameOf(panel);
        return shown;
    };
    for (HostedPanel panel : allHostedPanels) {
        const char *name = nameOf(panel);
        for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
            QWidget *shown = showPanel(panel);
            // Wherever the focus is inside it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, key.key(),
                            key.keyboardModifiers());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }, 5000))
                << name << " " << QKeySequence(key).toString().toStdString();
        }
    }

    QWidget *settings = showPanel(HostedPanel::settings);
    QTest::keyClick(settings, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !settings->isVisible(); }, 5000)) << "Ctrl+, toggles it shut";

    QWidget *about = showPanel(HostedPanel::about);
    QTest::keyClick(about, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(about, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(commands.performed, (QList<Command>{Command::settings, Command::quit}))
        << "Ctrl+P is quick open's, which the application does not offer here";
}

// Escape inside a panel does what the thing holding the keyboard does with it
// first: an open list closes, a prompt over the panel is cancelled; only the
// next Escape closes the panel.
TEST_F(PanelsRealDisplayTest, EscapeClosesAPopupOrPromptInsideAPanelBeforeThePanel)
{
    struct Case {
        HostedPanel panel;
        const char *what;
        std::function<QWidget *(QWidget *panel)> open; // what Escape should close first
    };
    const Case cases[] = {
        {HostedPanel::settings, "the code font list",
         [](QWidget *panel) -> QWidget * {
             auto *view = panel->findChild<SettingsView *>();
             view->familyPicker()->setFocus();
             view->familyPicker()->showPopup();
             return QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 5000)
                        ? QApplication::activePopupWidget()
                        : nullptr;
         }},
        {HostedPanel::bookmarks, "the new folder prompt",
         [](QWidget *panel) -> QWidget * {
             auto *view = panel->findChild<BookmarkManagerView *>();
             view->openPrompt(BookmarkManagerPrompt::newFolder({}), QStringLiteral("Drafts"));
             QDialog *prompt = view->promptDialog();
             return prompt && QTest::qWaitFor([&] { return isActive(prompt); }, 20000) ? prompt : nullptr;
         }},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(presenter->toggle(c.panel)) << c.what;
        QWidget *shown = window(c.panel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return isActive(shown); }, 20000)) << c.what;
        QPointer<QWidget> inner = c.open(shown);
        ASSERT_TRUE(inner && inner->isVisible()) << c.what;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : inner.data(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !inner || !inner->isVisible(); }, 5000)) << c.what;
        QTest::qWait(100);
        EXPECT_TRUE(shown->isVisible()) << c.what << ": the panel stays for the first Escape";
        // With no window manager here, nothing hands the keyboard back.
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return isActive(shown); }, 20000)) << c.what;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }, 5000)) << c.what << ": the next one closes it";
    }
}
