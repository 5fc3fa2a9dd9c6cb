#pragma once

#include <functional>
#include <memory>

struct AppContext;
struct ShellActions;
class PomodoroModel;
class PomodoroNotifier;
class QuickTimerModel;
class StopwatchModel;

// What the focus tool is built over; the app's root chooses it.
struct FocusContext
{
    const AppContext &app;
    // Its "Edit" in the focus header opens the settings window (the page is already set).
    const ShellActions &shell;
};

// The focus timers, their notifications, the focus page and the collapsed notch's timer texts.
struct FocusArea
{
    std::unique_ptr<PomodoroNotifier> notifier;
    std::unique_ptr<PomodoroModel> pomodoro;
    std::unique_ptr<StopwatchModel> stopwatch;
    std::unique_ptr<QuickTimerModel> quickTimer;

    FocusArea();
    FocusArea(FocusArea &&) noexcept;
    FocusArea &operator=(FocusArea &&) noexcept;
    ~FocusArea();
};

// Creates the focus timers at start-up, starts listening for notification answers, registers
// the focus tool's view and feeds the collapsed notch's timer texts.
[[nodiscard]] FocusArea setupFocus(const FocusContext &ctx);
