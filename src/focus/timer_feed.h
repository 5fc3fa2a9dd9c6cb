#pragma once

class PomodoroModel;
class QuickTimerModel;
class StopwatchModel;
class TimerActivityFeed;

// Hands the collapsed notch the timers' texts, and tells it only when a shown text or ring moved.
void registerTimerFeed(
    TimerActivityFeed &feed, PomodoroModel &pomodoro, QuickTimerModel &quickTimer, StopwatchModel &stopwatch);
