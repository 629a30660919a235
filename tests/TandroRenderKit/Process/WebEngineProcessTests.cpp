#include "TandroRenderKit/Process/WebEngineProcess.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// Restores the engine's flags and the application palette a test changed.
class AppearanceFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", savedFlags);
        QApplication::setPalette(savedPalette);
    }
    static void usePalette(QColor window)
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, window);
        QApplication::setPalette(palette);
    }
    static QByteArray flags() { return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"); }

    QByteArray savedFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QPalette savedPalette = QApplication::palette();
};

} // namespace

// Pages take the dark appearance exactly when the desktop's palette is dark,
// once, beside the flags already there.
TEST_F(AppearanceFixture, PagesFollowADarkDesktopOnly)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--process-per-site");
    usePalette(QColor(246, 245, 244));
    followDesktopAppearance();
    EXPECT_EQ(flags(), "--process-per-site");

    usePalette(QColor(30, 30, 30));
    followDesktopAppearance();
    followDesktopAppearance();
    EXPECT_EQ(flags(), "--process-per-site --force-dark-mode");

    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    followDesktopAppearance();
    EXPECT_EQ(flags(), "--force-dark-mode");
}

// A flag for the script engine joins the --js-flags already given (a second
// --js-flags would replace the first), once.
TEST(WebEngineProcess, AScriptEngineFlagJoinsTheOnesAlreadyGiven)
{
    const QByteArray flag = "--heap-growing-percent=30";
    const struct {
        QByteArray given;
        QByteArray expected;
    } cases[] = {
        {"", "--js-flags=--heap-growing-percent=30"},
        {"--process-per-site", "--process-per-site --js-flags=--heap-growing-percent=30"},
        {"--js-flags=--expose-gc", R"(--js-flags="--expose-gc --heap-growing-percent=30")"},
        {"--js-flags=--expose-gc --process-per-site",
         R"(--js-flags="--expose-gc --heap-growing-percent=30" --process-per-site)"},
        {R"(--a --js-flags="--expose-gc --trace-gc" --b)",
         R"(--a --js-flags="--expose-gc --trace-gc --heap-growing-percent=30" --b)"},
        {"--js-flags=--heap-growing-percent=30", "--js-flags=--heap-growing-percent=30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withJavaScriptFlag(c.given, flag), c.expected) << c.given.toStdString();
}
