#include "TandroRenderKit/Process/DesktopAppearance.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "tests/support/FakeAppearancePortal.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tandro;

namespace {
// Leaves the application's palette as the test found it.
struct PaletteGuard {
    ~PaletteGuard() { QApplication::setPalette(QPalette()); }
};

std::unique_ptr<DesktopAppearance> following(const test::FakeAppearancePortal &portal)
{
    auto scheme = std::make_unique<DesktopColorScheme>(QDBusConnection::sessionBus(), portal.service());
    DesktopColorScheme *raw = scheme.get();
    auto appearance = std::make_unique<DesktopAppearance>(std::move(scheme));
    raw->follow();
    return appearance;
}
} // namespace

// A desktop set to dark in its portal darkens a light style's windows, live,
// and gives the style its own palette back when set to light again.
TEST(DesktopAppearance, APortalSetToDarkDarkensALightStyleAndBack)
{
    PaletteGuard guard;
    QApplication::setPalette(QPalette());
    const QPalette styleOwn = QApplication::palette();
    ASSERT_FALSE(isDarkPalette(styleOwn)) << "the test style's palette is light";
    QWidget window;
    window.show();

    test::FakeAppearancePortal portal(2);
    ASSERT_TRUE(portal.isRegistered());
    auto appearance = following(portal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance->scheme().preference().has_value(); }, 10000));
    EXPECT_FALSE(isDarkPalette(QApplication::palette()));
    EXPECT_FALSE(appearance->prefersDark());

    portal.change(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return isDarkPalette(QApplication::palette()); }, 10000));
    EXPECT_TRUE(appearance->prefersDark());
    EXPECT_TRUE(QTest::qWaitFor([&] { return isDarkPalette(window.palette()); }, 10000)) << "windows take it";
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight).isValid(), true);
    EXPECT_GT(QApplication::palette().color(QPalette::Text).lightness(), 128) << "light text on the dark base";

    portal.change(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isDarkPalette(QApplication::palette()); }, 10000));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), styleOwn.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), styleOwn.color(QPalette::Text));

    // No preference: the style's own palette stands.
    portal.change(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isDarkPalette(QApplication::palette()); }, 10000));
    portal.change(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isDarkPalette(QApplication::palette()); }, 10000));
}

// A style already dark is left alone, whatever the portal says; with no
// portal, the palette's own lightness is the preference.
TEST(DesktopAppearance, ADarkStyleStaysAndWithoutAPortalThePaletteDecides)
{
    PaletteGuard guard;
    const QPalette own = DesktopAppearance::darkPalette(QPalette());
    QApplication::setPalette(own);
    {
        test::FakeAppearancePortal portal(2);
        auto appearance = following(portal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return appearance->scheme().preference().has_value(); }, 10000));
        EXPECT_FALSE(appearance->prefersDark());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), own.color(QPalette::Window));
        EXPECT_FALSE(appearance->switchedToDark());
    }
    DesktopAppearance none(
        std::make_unique<DesktopColorScheme>(QDBusConnection::sessionBus(), QStringLiteral("com.quorvi.tandro.None")));
    EXPECT_TRUE(none.prefersDark());
    QApplication::setPalette(QPalette());
    EXPECT_FALSE(none.prefersDark());
}
