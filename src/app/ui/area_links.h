#pragma once

#include "core/lazy.h"

class CalendarService;
class ClaudeAlertCenter;
class NotchOverlayController;
class PomodoroModel;
class PomodoroNotifier;
class ZindleRun;

// The areas' objects whose signals reach the shell or another area.
struct AreaSignals
{
    PomodoroModel &pomodoro;
    PomodoroNotifier &focusNotifier;
    CalendarService &calendar;
    ClaudeAlertCenter &alerts;
    // Made at first use; until then nothing of it listens.
    Lazy<ZindleRun> game;
};

// The connections end with either end.
namespace AreaLinks {
// A finished timer and a clicked timer notification open the focus tool, a meeting's heads-up
// shows beside the notch, and the coding agent needing the user pauses a run in play.
void connect(const AreaSignals &areas, NotchOverlayController &overlay);
// A run left paused for the coding agent closes the panel; called once the game is made.
void connectGame(ZindleRun &run, NotchOverlayController &overlay);
} // namespace AreaLinks
