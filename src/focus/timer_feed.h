#pragma once

class PomodoroModel;
class QuickTimerModel;
class StopwatchModel;

// Hands the collapsed notch the timers' texts, and tells it only when a shown text or ring moved.
void registerTimerFeed(PomodoroModel &pomodoro, QuickTimerModel &quickTimer, StopwatchModel &stopwatch);
