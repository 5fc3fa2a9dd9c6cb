#pragma once

struct LaunchOptions;
class Clock;
class NotchOverlayController;

// The start-up hooks of the shell, as the launch options ask for them.
namespace StartupHooks {
// PERCHKIT_OPEN_SETTINGS=<page>: the settings window on that page 1.5 s after start-up.
// PERCHKIT_START_EXPANDED=1 (with PERCHKIT_START_TAB): open the panel 0.6 s after start-up.
// PERCHKIT_TEST_HOVER=1: a scripted hover, a finished timer, and quit.
void schedule(NotchOverlayController &controller, Clock &clock, const LaunchOptions &options);
} // namespace StartupHooks
