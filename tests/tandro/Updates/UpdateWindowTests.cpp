// The update window's buttons are those its state offers, also after the
// desktop switches between light and dark while it is open.
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Updates/UpdateWindow.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// The button is looked up by its localized text at each call, not kept as a pointer, so the check
// still holds if the window replaces its buttons. isVisible is also false while a parent is
// hidden, so the window must be shown first.
bool releaseNotesShown(const UpdateWindow &window)
{
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == localized("update.releaseNotes") && button->isVisible())
            return true;
    }
    return false;
}

} // namespace

TEST(UpdateWindow, TheReleaseNotesButtonFollowsTheStateThroughAnAppearanceSwitch)
{
    UpdateCheckResult newer{UpdateCheckResult::Kind::newer, {}, {}};
    newer.item.version = QStringLiteral("2.0.0");
    newer.item.releaseNotes = QUrl(QStringLiteral("https://example.com/notes"));
    // Copied after version and notes are filled in, so the two results differ in nothing but the
    // cleared address.
    UpdateCheckResult newerWithoutNotes = newer;
    newerWithoutNotes.item.releaseNotes.clear();
    const UpdateCheckResult failed{UpdateCheckResult::Kind::failed, {}, QStringLiteral("offline")};
    const UpdateCheckResult upToDate{UpdateCheckResult::Kind::upToDate, {}, {}};
    const struct {
        const char *name;
        std::optional<UpdateCheckResult> result; // none: still checking
        bool notes;
    } cases[] = {
        {"checking", std::nullopt, false},
        {"failed", failed, false},
        {"up to date", upToDate, false},
        {"newer with notes", newer, true},
        {"newer without notes", newerWithoutNotes, false},
    };
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    UpdateWindow window(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each state follows one that offered the notes.
        window.showResult(newer, QStringLiteral("1.0.0"));
        // Without this check the cases that expect no button would pass even if it had not
        // appeared at all.
        ASSERT_TRUE(releaseNotesShown(window));
        if (c.result)
            window.showResult(*c.result, QStringLiteral("1.0.0"));
        else
            window.showChecking();
        EXPECT_EQ(releaseNotesShown(window), c.notes);
        // Dark, then light again, as the desktop switches.
        for (const QPalette &palette : {dark, light}) {
            QApplication::setPalette(palette);
            // The application takes ownership of the new style. Setting it sends style changes to
            // the widgets, on top of the palette change.
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
            // Delivers queued events first, so that work the window posts on a switch is done
            // before the buttons are looked at.
            QCoreApplication::processEvents();
            EXPECT_EQ(releaseNotesShown(window), c.notes);
        }
    }
    // The loop ends on a result without notes and on the light palette; the picture needs the
    // failed state instead.
    window.showResult(failed, QStringLiteral("1.0.0"));
    test::shootWindowLightAndDark(window, "update-failed");
}
