#pragma once

#include "core/palette.h"

#include <QString>

#include <optional>

class PomodoroModel;
class QuickTimerModel;
class StopwatchModel;

// What the collapsed notch shows for a timer activity, read from the timer models.
struct TimerActivityText
{
    QString symbol;
    Rgba glyphColor;
    bool pulse = false;
    QString text;
    std::optional<double> ring;
    Rgba tint;
    bool dim = false;
    bool plainText = false;
    friend bool operator==(const TimerActivityText &, const TimerActivityText &) = default;
};

namespace TimerActivity {
[[nodiscard]] TimerActivityText pomodoro(const PomodoroModel &model);
[[nodiscard]] TimerActivityText quickTimer(const QuickTimerModel &model);
[[nodiscard]] TimerActivityText stopwatch(const StopwatchModel &model);
// The ring as drawn: progress in `steps` per turn (about one per pixel of its circumference),
// so a tick that moves it less than that draws nothing new.
[[nodiscard]] double ringStep(double progress, int steps);
// Steps of the collapsed notch's small ring.
inline constexpr int kCollapsedRingSteps = 120;
} // namespace TimerActivity
