// A stand-in for the app in the notification round trip: the focus timers as start-up builds
// them, over the real desktop notifier and the settings file, without windows. Runs the block
// PERCHKIT_POMODORO_TEST asks for, as the app's hook does. Quits after PERCHKIT_DRIVER_SECONDS.
#include "app/focus_hooks.h"
#include "app/launch_options.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "platform/autostart/xdg_autostart_login_item.h"
#include "platform/clock/clock.h"
#include "platform/dbus/session_bus.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/notifier/freedesktop_notifier.h"
#include "platform/sound/canberra_sound_player.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The objects below refer to one another and live on main's stack. Each is declared after
    // those it uses, so on return the model goes before its services.
    Clock &clock = Clock::system();
    // Shared by the settings store and the history, and so declared before both.
    QuitSaves quit;
    JsonFileDefaultsStore store(
        std::make_shared<DiskStoreFile>(JsonFileDefaultsStore::defaultPath(), JsonFileDefaultsStore::kFile), quit,
        {Clock::system()});
    XdgAutostartLoginItem loginItem;
    AppSettings settings(store, loginItem);
    LiveActivityCenter center(clock);
    WrappedHistory history(
        std::make_shared<DiskStoreFile>(WrappedHistory::defaultPath(), WrappedHistory::kFile), quit, {clock});
    SessionBus session {QDBusConnection::sessionBus()};
    FreedesktopNotifier desktop {session};
    CanberraSoundPlayer sound;
    PomodoroNotifier notifier(desktop, settings);
    // Done before the model exists, so the categories are registered by the time a block can end.
    notifier.registerCategories();
    PomodoroModel model({clock, settings, center, notifier, sound, history});
    // Without a requested block the driver still runs, with idle timers, until its time is up.
    if (const auto block = LaunchOptions::fromEnvironment().pomodoroTest)
        FocusHooks::armTestBlock(model, clock, *block);

    // Both signals become log lines, which is how a process without windows shows that a block
    // ended or a notification was answered.
    QObject observer;
    QObject::connect(&model, &PomodoroModel::phaseEnded, &observer,
        [] { DebugLog::write(QStringLiteral("driver: timer finished")); });
    QObject::connect(&notifier, &PomodoroNotifier::revealRequested, &observer,
        [] { DebugLog::write(QStringLiteral("driver: reveal requested")); });

    bool ok = false;
    // ok is false when the variable is unset or not a number, and the driver then runs for 90
    // seconds.
    const int seconds = qEnvironmentVariableIntValue("PERCHKIT_DRIVER_SECONDS", &ok);
    // The timer needs the event loop, so its count starts in effect with exec() below.
    QTimer::singleShot((ok ? seconds : 90) * 1000, &app, [] {
        DebugLog::flush();
        QCoreApplication::quit();
    });
    const int rc = app.exec();
    // Covers lines written after the timer's own flush, and a quit that did not come from the
    // timer.
    DebugLog::flush();
    return rc;
}
