#include "app/quiet_monitor.h"
#include "overlay_fakes.h"
#include "platform/clock/manual_clock.h"

#include <gtest/gtest.h>

TEST(QuietMonitor, ReChecksEveryTwoSecondsAndOnActiveWindowChangesAndReportsOnlyFlips)
{
    ManualClock clock;
    FakeQuietProbe probe;
    QuietMonitor quiet(probe, clock);
    int changes = 0;
    quiet.onChange = [&] { ++changes; };
    quiet.screen = [] { return std::optional<QRect>(QRect(0, 0, 1440, 900)); };
    quiet.start();
    EXPECT_EQ(changes, 0);
    probe.fullScreen = true;
    clock.advance(1999);
    EXPECT_FALSE(quiet.fullScreen());
    clock.advance(1);
    EXPECT_TRUE(quiet.fullScreen());
    EXPECT_EQ(changes, 1);
    clock.advance(10000);
    EXPECT_EQ(changes, 1);
    probe.fullScreen = false;
    probe.activate();
    EXPECT_FALSE(quiet.fullScreen());
    EXPECT_EQ(changes, 2);
}

TEST(QuietMonitor, OwnCameraDoesNotCountAndNoScreenIsNeverFullScreen)
{
    ManualClock clock;
    FakeQuietProbe probe;
    QuietMonitor quiet(probe, clock);
    bool ours = true;
    quiet.ownCameraInUse = [&] { return ours; };
    probe.camera = true;
    probe.fullScreen = true;
    quiet.start();
    EXPECT_FALSE(quiet.cameraBusyElsewhere());
    EXPECT_FALSE(quiet.fullScreen());
    EXPECT_EQ(probe.fullScreenChecks, 0);
    ours = false;
    quiet.refresh();
    EXPECT_TRUE(quiet.cameraBusyElsewhere());
}

// The scripted call: the camera is busy from the first check although no application holds it,
// while full screen and its change reports still come from the real probe.
TEST(QuietMonitor, CallProbeMakesTheCameraBusyFromTheFirstCheck)
{
    ManualClock clock;
    FakeQuietProbe probe;
    probe.reportsAll = true;
    CallQuietProbe call(probe);
    QuietMonitor quiet(call, clock);
    int changes = 0;
    quiet.onChange = [&] { ++changes; };
    quiet.screen = [] { return std::optional<QRect>(QRect(0, 0, 1440, 900)); };
    quiet.start();
    EXPECT_TRUE(quiet.cameraBusyElsewhere());
    EXPECT_FALSE(quiet.fullScreen());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    probe.fullScreen = true;
    probe.activate();
    EXPECT_TRUE(quiet.fullScreen());
    EXPECT_TRUE(quiet.cameraBusyElsewhere());
    EXPECT_EQ(changes, 2);
}

TEST(QuietMonitor, AProbeThatReportsEveryChangeIsNeverPolled)
{
    ManualClock clock;
    FakeQuietProbe probe;
    probe.reportsAll = true;
    QuietMonitor quiet(probe, clock);
    quiet.screen = [] { return std::optional<QRect>(QRect(0, 0, 1440, 900)); };
    quiet.start();
    const int checks = probe.fullScreenChecks;
    probe.camera = true;
    clock.advance(60000);
    EXPECT_EQ(probe.fullScreenChecks, checks);
    EXPECT_FALSE(quiet.cameraBusyElsewhere());
    EXPECT_EQ(clock.activeTimerCount(), 0);
    probe.activate();
    EXPECT_TRUE(quiet.cameraBusyElsewhere());
}
