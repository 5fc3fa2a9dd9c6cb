/*
 * Turns the state of each timer model into the symbol, text, colours and ring that the collapsed
 * notch draws. The functions keep no state, so equal model values give equal views, and a caller
 * can compare two views to see whether anything shown has changed. Ring values are rounded to
 * fixed steps for the same reason.
 */
#include "focus/timer_activity.h"

#include "focus/pomodoro_model.h"
#include "focus/quick_timer_model.h"
#include "focus/stopwatch_model.h"

#include <algorithm>
#include <cmath>

namespace TimerActivity {

double ringStep(double progress, int steps)
{
    // At least one step, so a zero or negative count cannot divide by zero. Progress 0.504 in 120
    // steps is 60.48, rounds to 60 and is drawn as 0.5.
    const double n = std::max(1, steps);
    return std::round(std::clamp(progress, 0.0, 1.0) * n) / n;
}

TimerActivityView pomodoro(const PomodoroModel &model)
{
    // A long break also runs in the shortBreak phase, so both breaks get the cup and the positive
    // colour.
    const bool focus = model.phase() == PomodoroModel::Phase::focus;
    const Rgba tint = focus ? NotchPalette::accent : NotchPalette::positive;
    TimerActivityView t;
    t.symbol = focus ? QStringLiteral("brain.head.profile") : QStringLiteral("cup.and.saucer.fill");
    t.glyphColor = tint;
    t.pulse = model.status() == PomodoroModel::Status::running;
    t.text = model.timeString();
    t.ring = ringStep(model.progress(), kCollapsedRingSteps);
    t.tint = tint;
    t.dim = model.status() == PomodoroModel::Status::paused;
    return t;
}

TimerActivityView quickTimer(const QuickTimerModel &model)
{
    TimerActivityView t;
    // Idle is shown as finished, with a word in place of the time and no ring set.
    if (model.status() == QuickTimerModel::Status::idle) {
        t.symbol = QStringLiteral("checkmark.circle.fill");
        t.glyphColor = NotchPalette::positive;
        t.text = QStringLiteral("Done");
        t.tint = NotchPalette::positive;
        t.plainText = true;
        return t;
    }
    t.symbol = QStringLiteral("hourglass");
    t.glyphColor = NotchPalette::accent;
    t.pulse = model.status() == QuickTimerModel::Status::running;
    t.text = QuickTimerModel::format(model.remaining());
    // "59:59" has five characters and gets a ring; from an hour the text is at least seven, as in
    // "1:00:00", and the ring is left unset.
    if (t.text.size() <= 5)
        t.ring = ringStep(model.progress(), kCollapsedRingSteps);
    t.tint = NotchPalette::accent;
    t.dim = model.status() == QuickTimerModel::Status::paused;
    return t;
}

TimerActivityView stopwatch(const StopwatchModel &model)
{
    TimerActivityView t;
    t.symbol = QStringLiteral("stopwatch.fill");
    t.glyphColor = NotchPalette::positive;
    t.pulse = model.isRunning();
    t.text = StopwatchModel::compactFormat(model.elapsed());
    t.tint = NotchPalette::positive;
    t.dim = !model.isRunning();
    return t;
}

} // namespace TimerActivity
