#include "focus_fixture.h"

#include "core/timer_activity_feed.h"
#include "focus/quick_timer_model.h"
#include "focus/stopwatch_model.h"
#include "focus/timer_feed.h"

namespace {

// The collapsed notch repaints on the feed's signal, so a tick that moves neither the text nor
// the ring must not raise it.
class TimerFeedTest : public FocusFixture
{
protected:
    void SetUp() override
    {
        FocusFixture::SetUp();
        stopwatch = std::make_unique<StopwatchModel>(clock, activities);
        registerTimerFeed(activities.timers(), *model, quickTimer, *stopwatch);
        QObject::connect(&activities.timers(), &TimerActivityFeed::changed, &counter, [this] { ++changes; });
    }
    void TearDown() override
    {
        // The feed outlives these models: leave no provider pointing at them.
        for (auto kind : {TimerActivityFeed::Kind::pomodoro, TimerActivityFeed::Kind::quickTimer,
                 TimerActivityFeed::Kind::stopwatch})
            activities.timers().setProvider(kind, {});
        stopwatch.reset();
        FocusFixture::TearDown();
    }
    int changesOver(int ticks)
    {
        const int before = changes;
        for (int i = 0; i < ticks; ++i)
            clock.advance(250);
        return changes - before;
    }
    QString shown(TimerActivityFeed::Kind kind) { return activities.timers().view(kind)->text; }

    QuickTimerModel quickTimer;
    std::unique_ptr<StopwatchModel> stopwatch;
    QObject counter;
    int changes = 0;
};

TEST_F(TimerFeedTest, APomodoroTickAnnouncesOnlyANewSecondOrRingStep)
{
    model->toggleFromMenu();
    EXPECT_EQ(shown(TimerActivityFeed::Kind::pomodoro), QStringLiteral("25:00"));
    const int n = changesOver(40); // 10 s of 0.25 s ticks
    EXPECT_GE(n, 10);
    EXPECT_LE(n, 12) << "four ticks a second must not mean four repaints";
    EXPECT_EQ(shown(TimerActivityFeed::Kind::pomodoro), QStringLiteral("24:50"));

    // Pausing dims the text once; a paused block announces nothing more.
    const int beforePause = changes;
    model->pause();
    EXPECT_EQ(changes - beforePause, 1);
    EXPECT_EQ(changesOver(40), 0);
}

TEST_F(TimerFeedTest, AStopwatchTickAnnouncesOnlyANewWholeSecond)
{
    stopwatch->start();
    const int n = changesOver(40);
    EXPECT_GE(n, 10);
    EXPECT_LE(n, 11) << "the collapsed text has no tenths";
    EXPECT_EQ(shown(TimerActivityFeed::Kind::stopwatch), QStringLiteral("00:10"));
}

TEST_F(TimerFeedTest, UnchangedQuickTimerValuesAnnounceNothing)
{
    quickTimer.setTotal(300);
    quickTimer.setStatus(QuickTimerModel::Status::running);
    quickTimer.setRemaining(100.9);
    const int before = changes;
    quickTimer.setRemaining(100.2); // still "01:41"
    EXPECT_EQ(changes, before);
    quickTimer.setRemaining(99.5);
    EXPECT_EQ(changes, before + 1);
}

} // namespace
