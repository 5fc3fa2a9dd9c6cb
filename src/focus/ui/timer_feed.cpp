/*
 * Connects the three timer models to the shared TimerActivityFeed. Providers compute a view from
 * the model whenever the feed asks, while model signals only decide whether to emit changed(). The
 * models are captured by reference and must live as long as the providers are used.
 */
#include "focus/ui/timer_feed.h"

#include "app/collapsed_text.h"
#include "focus/pomodoro_model.h"
#include "focus/quick_timer_model.h"
#include "focus/stopwatch_model.h"
#include "focus/timer_activity.h"

#include <array>

namespace {

// Copies field by field, so a field added to both types must be added here too.
TimerActivityView toView(const TimerActivityText &t)
{
    TimerActivityView v;
    v.symbol = t.symbol;
    v.glyphColor = t.glyphColor;
    v.pulse = t.pulse;
    v.text = t.text;
    v.ring = t.ring;
    v.tint = t.tint;
    v.dim = t.dim;
    v.plainText = t.plainText;
    return v;
}

} // namespace

void registerTimerFeed(PomodoroModel &pomodoro, QuickTimerModel &quickTimer, StopwatchModel &stopwatch)
{
    TimerActivityFeed &feed = TimerActivityFeed::instance();
    feed.setProvider(
        TimerActivityFeed::Kind::pomodoro, [&pomodoro] { return toView(TimerActivity::pomodoro(pomodoro)); });
    feed.setProvider(
        TimerActivityFeed::Kind::quickTimer, [&quickTimer] { return toView(TimerActivity::quickTimer(quickTimer)); });
    feed.setProvider(
        TimerActivityFeed::Kind::stopwatch, [&stopwatch] { return toView(TimerActivity::stopwatch(stopwatch)); });

    // A tick that changes nothing visible (the same second, the same half-degree of ring) is
    // not announced, so the notch does not repaint.
    struct Last
    {
        // One slot each for pomodoro, quick timer and stopwatch, in that order. They start empty,
        // so the first signal for a slot differs and is announced.
        std::array<std::optional<TimerActivityText>, 3> texts;
    };
    // Shared because the lambda is copied into several connections, and all copies must compare
    // against the same last texts.
    auto last = std::make_shared<Last>();
    const auto announce = [last, &feed](int slot, TimerActivityText now) {
        if (last->texts[slot] == now)
            return;
        // Stored before the signal, so a listener that causes another update is compared with the
        // new text.
        last->texts[slot] = std::move(now);
        emit feed.changed();
    };
    const auto onPomodoro = [announce, &pomodoro] { announce(0, TimerActivity::pomodoro(pomodoro)); };
    QObject::connect(&pomodoro, &PomodoroModel::remainingChanged, &feed, onPomodoro);
    QObject::connect(&pomodoro, &PomodoroModel::stateChanged, &feed, onPomodoro);
    QObject::connect(&quickTimer, &QuickTimerModel::changed, &feed,
        [announce, &quickTimer] { announce(1, TimerActivity::quickTimer(quickTimer)); });
    const auto onStopwatch = [announce, &stopwatch] { announce(2, TimerActivity::stopwatch(stopwatch)); };
    QObject::connect(&stopwatch, &StopwatchModel::elapsedChanged, &feed, onStopwatch);
    QObject::connect(&stopwatch, &StopwatchModel::stateChanged, &feed, onStopwatch);
}
