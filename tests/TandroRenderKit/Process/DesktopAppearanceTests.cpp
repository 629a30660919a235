#include "TandroRenderKit/Process/DesktopAppearance.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "tests/support/FakeAppearancePortal.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QWidget>

#include <memory>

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

// Check boxes and radio buttons, checked or not, stand out from a dark
// window: their frames differ from it clearly in lightness. On a light
// palette they are drawn exactly as the style draws them.
TEST(DesktopAppearance, IndicatorsStandOutOnADarkPalette)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_TRUE(fusion);
    const std::unique_ptr<QStyle> style(
        DesktopAppearance::withVisibleIndicators(QStyleFactory::create(QStringLiteral("fusion"))));
    const QPalette light = fusion->standardPalette();
    const QPalette dark = DesktopAppearance::darkPalette(light);
    const auto draw = [](const QStyle &with, QStyle::PrimitiveElement element, const QPalette &palette,
                         QStyle::State state) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(palette.color(QPalette::Window));
        QStyleOptionButton option;
        option.palette = palette;
        option.rect = QRect(3, 3, 14, 14);
        option.state = state;
        QPainter painter(&image);
        with.drawPrimitive(element, &option, &painter, nullptr);
        return image;
    };
    for (const QStyle::PrimitiveElement element : {QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton}) {
        for (const QStyle::State state :
             {QStyle::State(QStyle::State_Enabled | QStyle::State_Off),
              QStyle::State(QStyle::State_Enabled | QStyle::State_On), QStyle::State(QStyle::State_Off)}) {
            SCOPED_TRACE(testing::Message() << "element " << element << " state " << state);
            const QImage shown = draw(*style, element, dark, state);
            const int window = dark.color(QPalette::Window).lightness();
            int frame = 0;
            // The frame's row through the middle, left of the mark.
            for (int x = 0; x < 8; ++x)
                frame = std::max(frame, std::abs(shown.pixelColor(x, 10).lightness() - window));
            EXPECT_GE(frame, state & QStyle::State_Enabled ? 60 : 30);
            EXPECT_EQ(draw(*style, element, light, state), draw(*fusion, element, light, state));
        }
    }
}
