// Pictures of every panel, in light and dark, for looking at: set
// TANDRO_PANEL_SHOTS to a folder and run under an X server (xvfb-run).
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppStores.h"
#include "tandro/CommandLine/CLIShimCoordinator.h"
#include "tandro/Desktop/DesktopNotifications.h"
#include "tandro/Menus/MainMenuCoordinator.h"
#include "tandro/Panels/HostedPanelPresenter.h"
#include "tandro/Panels/OSSLicensesView.h"
#include "tandro/Panels/RenderedMarkdownView.h"
#include "tandro/Updates/UpdateUI.h"
#include "tandro/Updates/UpdateWindow.h"
#include "tests/tandro/Menus/MenuFakes.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

TEST(PanelScreenshots, EveryPanelInLightAndDark)
{
    // Without the variable the test is skipped, so an ordinary run opens no windows here and
    // writes no files.
    const QString out = qEnvironmentVariable("TANDRO_PANEL_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TANDRO_PANEL_SHOTS to a folder to take the pictures";
    QDir().mkpath(out);
    const QPalette light = QApplication::style()->standardPalette();
    for (const auto &[name, palette] :
         {std::pair{QStringLiteral("light"), light}, {QStringLiteral("dark"), test::darkWindowPalette()}}) {
        // Set before the presenter exists, so the panels are built under the palette they are
        // pictured in.
        QApplication::setPalette(palette);
        // Settings, stores and presenter are new in each pass, so no window or state from the
        // light pictures reaches the dark ones.
        const auto defaults = UserDefaults::makeInMemory();
        // A code font as Qt lists a family that several foundries make: the
        // settings' preview shows the font documents get.
        defaults->setString(QStringLiteral("CodeFontFamily"), QStringLiteral("Nimbus Mono PS [urw]"));
        AppStores stores(*defaults);
        HostedPanelPresenter presenter(*defaults, stores.codeFontPreference, stores.csvNumberFormatPreference,
                                       stores.bookmarkStore, nullptr, nullptr);
        test::FakeMainMenuHost host;
        MainMenuCoordinator menu(host, {});
        menu.installMainMenu();
        // The shortcuts panel takes its view from this source and cannot be opened without one.
        presenter.setKeyboardShortcutsSource(&menu);
        for (HostedPanel panel : allHostedPanels) {
            if (!presenter.toggle(panel))
                continue;
            QWidget *window = presenter.controller(panel)->window();
            // The licences are rendered asynchronously, and there is no rendered view when the
            // document is missing, so both casts and pointers are checked before waiting.
            if (auto *licences = qobject_cast<OSSLicensesView *>(presenter.controller(panel)->view());
                licences && licences->renderedView()) {
                // The spy sees only signals sent after this point; wait() runs the event loop
                // until one arrives or 60 seconds have passed.
                QSignalSpy loaded(licences->renderedView(), &RenderedMarkdownView::loaded);
                EXPECT_TRUE(loaded.wait(60000));
            }
            // A window can be visible before its content has been painted, so it gets time to
            // settle.
            QTest::qWait(1500);
            // This copies pixels from the screen, so a window lying on top would be in the picture
            // too. That is why each panel is closed before the next opens.
            const QPixmap shot = window->screen()->grabWindow(window->winId());
            // Spaces in the title become underscores and the palette's name comes last, so the
            // settings panel in light is saved as Settings-light.png.
            shot.save(
                QStringLiteral("%1/%2-%3.png").arg(out, localized(windowSpec(panel).titleKey).replace(' ', '_'), name));
            window->close();
        }
    }
    // The palette belongs to the whole application, so it is put back for tests that run later in
    // the same process.
    QApplication::setPalette(light);
}

// The update window in each state, the automatic-checks question and the
// command-line link's alerts, light and dark.
TEST(PanelScreenshots, UpdateWindowQuestionAndLinkAlerts)
{
    const QString out = qEnvironmentVariable("TANDRO_PANEL_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TANDRO_PANEL_SHOTS to a folder to take the pictures";
    QDir().mkpath(out);
    const QPalette light = QApplication::style()->standardPalette();
    // Waits until the window is on screen, then half a second more for painting, before copying
    // its pixels to a PNG file in the output folder.
    const auto shoot = [&](QWidget &window, const QString &file) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(500);
        window.screen()->grabWindow(window.winId()).save(QStringLiteral("%1/%2.png").arg(out, file));
    };
    // The calls that open the question and the alerts hand back no window, so these are found by
    // object name. Hidden ones are passed over, as a closed dialog may still exist.
    const auto dialogNamed = [](const QString &name) -> QWidget * {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name && top->isVisible())
                return top;
        }
        return nullptr;
    };
    for (const auto &[name, palette] :
         {std::pair{QStringLiteral("light"), light}, {QStringLiteral("dark"), test::darkWindowPalette()}}) {
        QApplication::setPalette(palette);
        const DesktopNotifications notifications;
        UpdateUI ui(notifications, QStringLiteral("0.1.0"));
        ui.showChecking();
        shoot(*ui.window(), QStringLiteral("update-checking-") + name);
        // Serves both the newer and the up-to-date result; the failed one carries an empty item
        // and a message instead.
        const UpdateFeedItem item{QStringLiteral("0.2.0"), {}, QUrl(QStringLiteral("https://example.com/notes"))};
        for (const auto &[state, result] :
             {std::pair{QStringLiteral("newer"), UpdateCheckResult{UpdateCheckResult::Kind::newer, item, {}}},
              {QStringLiteral("current"), UpdateCheckResult{UpdateCheckResult::Kind::upToDate, item, {}}},
              {QStringLiteral("failed"), UpdateCheckResult{UpdateCheckResult::Kind::failed,
                                                           {},
                                                           QStringLiteral("Host tandro.quorvi.com not found")}}}) {
            // The results go to the same UpdateUI one after another, and its window is asked for
            // again before each picture, giving names such as update-newer-light.png.
            ui.showResult(result);
            shoot(*ui.window(), QStringLiteral("update-%1-%2").arg(state, name));
        }
        ui.window()->close();
        // The answer is ignored, since the question is only pictured and then closed.
        ui.askAboutAutomaticChecks([](bool) {});
        if (QWidget *question = dialogNamed(QStringLiteral("UpdateQuestion"))) {
            shoot(*question, QStringLiteral("update-question-") + name);
            question->close();
        }
        CLIInstallUI link(notifications);
        // All three alerts are opened before any is looked for, so these calls have to return
        // while their alerts stay open.
        link.presentInstallSucceeded();
        link.presentInstallFailed();
        link.presentInstallBlockedByTranslocation();
        // The alerts carry their string keys as object names, and the key also names the picture.
        for (const char *key : {"cli.install.success", "cli.install.failed", "cli.install.translocated"}) {
            if (QWidget *alert = dialogNamed(QString::fromLatin1(key))) {
                shoot(*alert, QString::fromLatin1(key) + QLatin1Char('-') + name);
                alert->close();
            }
        }
        // Lets the closed windows finish their pending events before the objects that opened them
        // go out of scope.
        QCoreApplication::processEvents();
    }
    QApplication::setPalette(light);
}
