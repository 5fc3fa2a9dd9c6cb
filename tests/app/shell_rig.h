#pragma once

#include "app/notch_overlay_controller.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "overlay_fakes.h"
#include "platform/appearance/fake_color_scheme.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/calendar/fake_calendar_backend.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/sound/recording_sound_player.h"
#include "support/test_env.h"
#include "today/calendar_service.h"

// The shell, the focus timer and the calendar as the root makes them, over fakes: what the tests
// of the root's wiring between the areas and the shell stand on. Not started.
struct ShellRig
{
    ManualClock clock;
    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings {defaults, login};
    LiveActivityCenter center {clock};
    FakeColorScheme scheme;
    FakeOverlayWindows windows;
    FakeQuietProbe probe;
    QuietMonitor quiet {probe, clock};
    NotchOverlayController overlay {windows, settings, center, quiet, clock, scheme};

    FakeUserNotifier notifier;
    RecordingSoundPlayer sound;
    QuitSaves quit;
    WrappedHistory history {
        std::make_shared<DiskStoreFile>(
            testenv::freshDir(QStringLiteral("history")) + QStringLiteral("/history.json"), WrappedHistory::kFile),
        quit, {clock}};
    PomodoroNotifier focusNotifier {notifier, settings};
    PomodoroModel pomodoro {{clock, settings, center, focusNotifier, sound, history}};
    FakeCalendarBackend calendarBackend;
    CalendarService calendar {calendarBackend, clock, settings, center, {}};
};
