/*
 * Checks that a confirmation runs after its grace, and not once cancelled or replaced.
 */
#include "tandro/Viewer/FileGoneWatchdog.h"

#include "tests/tandro/Viewer/ViewerFakes.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

TEST(FileGoneWatchdogTest, ConfirmsAfterTheGraceUnlessCancelledOrReplaced)
{
    auto clock = std::make_shared<test::ManualClock>();
    FileGoneWatchdog watchdog(clock, 1.0);
    int first = 0;
    int second = 0;

    watchdog.schedule([&] { ++first; });
    clock->advance(0.9);
    EXPECT_EQ(first, 0);
    // The grace starts anew at 0.9: at 1.4 half of it has passed, and at 1.9 the full 1.0 runs the
    // second callback.
    watchdog.schedule([&] { ++second; }); // replaces the pending one
    clock->advance(0.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    clock->advance(0.5);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(watchdog.isPending());

    watchdog.schedule([&] { ++first; });
    watchdog.cancel();
    clock->advance(5);
    EXPECT_EQ(first, 0);
}

// The callback deletes the watchdog that is calling it, so the watchdog must not touch its own
// members once the callback has run.
TEST(FileGoneWatchdogTest, ConfirmationMayDestroyTheWatchdog)
{
    auto watchdog = std::make_unique<FileGoneWatchdog>(std::make_shared<ContinuousClock>(), 0.05);
    bool confirmed = false;
    watchdog->schedule([&] {
        confirmed = true;
        watchdog.reset(); // the window closes and takes its store with it
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmed; }, 10000));
    EXPECT_EQ(watchdog, nullptr);
}

} // namespace
