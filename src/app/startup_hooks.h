#pragma once

class Clock;
class NotchOverlayController;

// The start-up hooks named by PERCHKIT_ environment variables that belong to the shell.
namespace StartupHooks {
// PERCHKIT_OPEN_SETTINGS=<page>: the settings window on that page 1.5 s after start-up.
// PERCHKIT_START_EXPANDED=1 (with PERCHKIT_START_TAB): open the panel 0.6 s after start-up.
void schedule(NotchOverlayController &controller, Clock &clock);
} // namespace StartupHooks
