#pragma once

#include "core/timer_activity_feed.h"

class PomodoroModel;
class QuickTimerModel;
class StopwatchModel;

// What the collapsed notch shows for each timer, read from its model.
namespace TimerActivity {
[[nodiscard]] TimerActivityView pomodoro(const PomodoroModel &model);
[[nodiscard]] TimerActivityView quickTimer(const QuickTimerModel &model);
[[nodiscard]] TimerActivityView stopwatch(const StopwatchModel &model);
// The ring as drawn: progress in `steps` per turn (about one per pixel of its circumference),
// so a tick that moves it less than that draws nothing new.
[[nodiscard]] double ringStep(double progress, int steps);
// Steps of the collapsed notch's small ring.
inline constexpr int kCollapsedRingSteps = 120;
} // namespace TimerActivity
