#pragma once

#include <functional>

class QWidget;

struct FocusSetup
{
    // Opens the settings window ("Edit" in the focus header); the page is already set.
    std::function<void()> openSettings;
};

// Creates the focus timers at start-up (arming PERCHKIT_POMODORO_TEST from this moment),
// starts listening for notification answers, registers the focus tool's view and feeds the
// collapsed notch's timer texts.
void setupFocus(FocusSetup setup = {});
