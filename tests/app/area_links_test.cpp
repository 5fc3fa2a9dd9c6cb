// The root's connections between the areas and the shell: each signal an area sends reaches
// the object that acts on it.
#include "app/ui/area_links.h"

#include "agents/claude_alert_center.h"
#include "game/zindle_run.h"
#include "platform/files/fake_file_locks.h"
#include "platform/files/fake_file_watch.h"
#include "shell_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Joins the areas to the overlay of the shell rig as the app's root does. The tests emit the
// areas' signals by hand and then read the overlay's state.
class AreaLinksTest : public ::testing::Test, protected ShellRig
{
protected:
    void SetUp() override
    {
        settings.setShowDock(false);
        overlay.start();
        AreaLinks::connect({pomodoro, focusNotifier, calendar, alerts, game}, overlay);
    }
    // Drops the run, if one was made, while the rig's services it was built from still exist.
    void TearDown() override { game.reset(); }

    [[nodiscard]] bool expanded() { return overlay.state().isExpanded(); }
    void collapse() { overlay.setExpanded(false, QStringLiteral("test"), true); }

    FakeFileWatch watch;
    FakeFileLocks locks;
    // The paths lead nowhere, so no Claude settings or events on the machine can play into the
    // tests.
    ClaudeAlertCenter alerts {{clock, center, settings, {}, watch, locks,
        {QStringLiteral("/nonexistent/settings.json"), QStringLiteral("/nonexistent/events.jsonl")}}};
    MersenneRunRandom random {7};
    // The run is made at the first get() and connected in the same step, so it cannot be in use
    // without its links to the overlay.
    Lazy<ZindleRun> game {[this] {
        auto run = std::make_unique<ZindleRun>(ZindleRun::Services {clock, settings, defaults, sound, random, false});
        AreaLinks::connectGame(*run, overlay);
        return run;
    }};
};

TEST_F(AreaLinksTest, TimerAndMeetingSignalsOpenThePanelOnTheirTool)
{
    const struct
    {
        const char *what;
        std::function<void()> send;
        Tab tab;
    } cases[] = {
        {"a phase ran out", [this] { emit pomodoro.phaseEnded(); }, Tab::focus},
        {"the timer's notification was clicked", [this] { emit focusNotifier.revealRequested(); }, Tab::focus},
        {"a meeting is near", [this] { emit calendar.meetingHeadsUp(QStringLiteral("cal/standup")); }, Tab::today},
    };
    for (const auto &c : cases) {
        // Each case starts closed and on a tab that none of them expects, so the result of the
        // case before cannot pass for its own.
        collapse();
        overlay.state().setTab(Tab::calc);
        c.send();
        EXPECT_TRUE(expanded()) << c.what;
        EXPECT_EQ(overlay.state().tab(), c.tab) << c.what;
    }
}

TEST_F(AreaLinksTest, AFinishedTimerStaysClosedDuringACallButAClickedNotificationOpens)
{
    // A camera in use stands for the call; refresh() makes the quiet state take it in before the
    // signal is sent.
    probe.camera = true;
    quiet.refresh();
    emit pomodoro.phaseEnded();
    EXPECT_FALSE(expanded());
    emit focusNotifier.revealRequested();
    EXPECT_TRUE(expanded());
}

TEST_F(AreaLinksTest, TheAgentPausesTheGameOnceItIsMadeAndTheIdleGameClosesThePanel)
{
    // Before the game is first shown nothing makes it.
    emit alerts.needsUser(QStringLiteral("Claude needs your approval"));
    // made() looks without creating the run, whereas get() would create it and spoil the check.
    EXPECT_EQ(game.made(), nullptr);

    ZindleRun &run = game.get();
    run.start();
    overlay.state().setTab(Tab::game);
    overlay.setExpanded(true, QStringLiteral("test"), false);
    emit alerts.needsUser(QStringLiteral("Claude needs your approval"));
    EXPECT_EQ(run.phase(), ZindleRun::Phase::pausedFor(QStringLiteral("Claude needs your approval")));
    // Pins the delay to the millisecond: one short of it the panel is still open, and the next one
    // closes it.
    clock.advance(ZindleRun::stepAsideDelayMs - 1);
    EXPECT_TRUE(expanded());
    clock.advance(1);
    EXPECT_FALSE(expanded());

    // Once the game has gone, the agent's signals find nothing to reach.
    game.reset();
    emit alerts.needsUser(QStringLiteral("Claude is waiting for you"));
    EXPECT_EQ(game.made(), nullptr);
}

} // namespace
