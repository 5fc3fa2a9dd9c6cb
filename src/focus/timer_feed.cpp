/*
 * Connects the three timer models to the notch's feed in two ways: providers that build a view
 * when the feed asks for one, and signal handlers that announce a change. Each handler builds the
 * current view and compares it with the last one announced for that timer, so the feed's changed()
 * goes out only when the two differ.
 */
#include "focus/timer_feed.h"

#include "core/timer_activity_feed.h"
#include "focus/pomodoro_model.h"
#include "focus/quick_timer_model.h"
#include "focus/stopwatch_model.h"
#include "focus/timer_activity.h"

#include <array>
#include <memory>

void registerTimerFeed(
    TimerActivityFeed &feed, PomodoroModel &pomodoro, QuickTimerModel &quickTimer, StopwatchModel &stopwatch)
{
    // The providers hold references, so the models must live as long as the feed may call them.
    feed.setProvider(TimerActivityFeed::Kind::pomodoro, [&pomodoro] { return TimerActivity::pomodoro(pomodoro); });
    feed.setProvider(
        TimerActivityFeed::Kind::quickTimer, [&quickTimer] { return TimerActivity::quickTimer(quickTimer); });
    feed.setProvider(TimerActivityFeed::Kind::stopwatch, [&stopwatch] { return TimerActivity::stopwatch(stopwatch); });

    // A tick that changes nothing visible (the same second, the same half-degree of ring) is
    // not announced, so the notch does not repaint.
    struct Last
    {
        // One slot for each timer: 0 pomodoro, 1 quick timer, 2 stopwatch. An empty slot equals no
        // view, so the first signal of a timer is always announced.
        std::array<std::optional<TimerActivityView>, 3> views;
    };
    // Shared, because the handlers live on after this function returns and their copies of
    // `announce` must compare against the same views.
    auto last = std::make_shared<Last>();
    const auto announce = [last, &feed](int slot, TimerActivityView now) {
        if (last->views[slot] == now)
            return;
        last->views[slot] = std::move(now);
        emit feed.changed();
    };
    const auto onPomodoro = [announce, &pomodoro] { announce(0, TimerActivity::pomodoro(pomodoro)); };
    // The feed is the context object, so the connection ends when either the model or the feed is
    // destroyed.
    QObject::connect(&pomodoro, &PomodoroModel::remainingChanged, &feed, onPomodoro);
    QObject::connect(&pomodoro, &PomodoroModel::stateChanged, &feed, onPomodoro);
    QObject::connect(&quickTimer, &QuickTimerModel::changed, &feed,
        [announce, &quickTimer] { announce(1, TimerActivity::quickTimer(quickTimer)); });
    const auto onStopwatch = [announce, &stopwatch] { announce(2, TimerActivity::stopwatch(stopwatch)); };
    QObject::connect(&stopwatch, &StopwatchModel::elapsedChanged, &feed, onStopwatch);
    QObject::connect(&stopwatch, &StopwatchModel::stateChanged, &feed, onStopwatch);
}
