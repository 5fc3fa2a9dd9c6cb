// The root's connections between the areas and the shell: each signal an area sends reaches
// the object that acts on it.
#include "app/ui/area_links.h"

#include "agents/claude_alert_center.h"
#include "app/notch_overlay_controller.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "game/zindle_run.h"
#include "overlay_fakes.h"
#include "platform/appearance/fake_color_scheme.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/calendar/fake_calendar_backend.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/fake_file_locks.h"
#include "platform/files/fake_file_watch.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/sound/recording_sound_player.h"
#include "support/test_env.h"
#include "today/calendar_service.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class AreaLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.setShowDock(false);
        overlay.start();
        AreaLinks::connect({pomodoro, focusNotifier, calendar, alerts, game}, overlay);
    }
    void TearDown() override { game.reset(); }

    [[nodiscard]] bool expanded() { return overlay.state().isExpanded(); }
    void collapse() { overlay.setExpanded(false, QStringLiteral("test"), true); }

    ManualClock clock;
    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings {defaults, login};
    LiveActivityCenter center {clock};
    FakeColorScheme scheme;
    FakeOverlayWindows windows;
    FakeQuietProbe probe;
    QuietMonitor quiet {probe, clock};
    NotchOverlayController overlay {windows, settings, center, quiet, clock, scheme};

    FakeUserNotifier notifier;
    RecordingSoundPlayer sound;
    WrappedHistory history {clock, testenv::freshDir(QStringLiteral("history")) + QStringLiteral("/history.json")};
    PomodoroNotifier focusNotifier {notifier, settings};
    PomodoroModel pomodoro {{clock, settings, center, focusNotifier, sound, history}};
    FakeCalendarBackend calendarBackend;
    CalendarService calendar {calendarBackend, clock, settings, center, {}};
    FakeFileWatch watch;
    FakeFileLocks locks;
    ClaudeAlertCenter alerts {{clock, center, settings, {}, watch, locks,
        {QStringLiteral("/nonexistent/settings.json"), QStringLiteral("/nonexistent/events.jsonl")}}};
    MersenneRunRandom random {7};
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
        collapse();
        overlay.state().setTab(Tab::calc);
        c.send();
        EXPECT_TRUE(expanded()) << c.what;
        EXPECT_EQ(overlay.state().tab(), c.tab) << c.what;
    }
}

TEST_F(AreaLinksTest, AFinishedTimerStaysClosedDuringACallButAClickedNotificationOpens)
{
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
    EXPECT_EQ(game.made(), nullptr);

    ZindleRun &run = game.get();
    run.start();
    overlay.state().setTab(Tab::game);
    overlay.setExpanded(true, QStringLiteral("test"), false);
    emit alerts.needsUser(QStringLiteral("Claude needs your approval"));
    EXPECT_EQ(run.phase(), ZindleRun::Phase::pausedFor(QStringLiteral("Claude needs your approval")));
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
