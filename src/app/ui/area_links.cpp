/*
 * Joins the areas' signals to the notch overlay and the alerts to the game with plain Qt
 * connections, keeping no state of its own.
 */
#include "app/ui/area_links.h"

#include "agents/claude_alert_center.h"
#include "app/notch_overlay_controller.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "game/zindle_run.h"
#include "today/calendar_service.h"

namespace AreaLinks {

void connect(const AreaSignals &areas, NotchOverlayController &overlay)
{
    QObject::connect(&areas.pomodoro, &PomodoroModel::phaseEnded, &overlay, &NotchOverlayController::showFinishedTimer);
    QObject::connect(
        &areas.focusNotifier, &PomodoroNotifier::revealRequested, &overlay, &NotchOverlayController::revealFocus);
    QObject::connect(
        &areas.calendar, &CalendarService::meetingHeadsUp, &overlay, &NotchOverlayController::showMeetingHeadsUp);
    // A game not made yet has no run to pause.
    QObject::connect(
        &areas.alerts, &ClaudeAlertCenter::needsUser, &areas.alerts, [game = areas.game](const QString &why) {
            // Looked up at each alert through the lambda's own copy of the handle, so the
            // AreaSignals passed in need not outlive the call.
            if (ZindleRun *run = game.made())
                run->claudeCalled(why);
        });
}

// Call it once for each run: Qt keeps duplicate connections, so a second call would close the game
// twice per signal.
void connectGame(ZindleRun &run, NotchOverlayController &overlay)
{
    QObject::connect(&run, &ZindleRun::stepAside, &overlay, &NotchOverlayController::closeIdleGame);
}

} // namespace AreaLinks
