// The app-wide focus instances over the real back-ends. Tests build their own over fakes.
#include "core/app_settings.h"
#include "core/demo_mode.h"
#include "core/env_flags.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "platform/clock/clock.h"
#include "platform/notifier/freedesktop_notifier.h"
#include "platform/session/login_session.h"
#include "platform/sound/canberra_sound_player.h"

// Built on the first call and never deleted, so the reference stays valid until the process ends.
// The back-end passed in is kept alive the same way.
PomodoroNotifier &PomodoroNotifier::shared()
{
    static auto *instance = [] {
        static auto *notifier = new FreedesktopNotifier;
        return new PomodoroNotifier(*notifier, AppSettings::shared());
    }();
    return *instance;
}

PomodoroModel &PomodoroModel::shared()
{
    static auto *instance = [] {
        static CanberraSoundPlayer sound;
        auto *model = new PomodoroModel({Clock::system(), AppSettings::shared(), LiveActivityCenter::shared(),
            PomodoroNotifier::shared(), sound, WrappedHistory::shared()});
        model->followSleep(LoginSession::shared());
        const auto test = EnvFlags::value("PERCHKIT_POMODORO_TEST");
        // A test block that was armed takes precedence. Demo state is applied only when the
        // variable is unset or armTestBlock turns its value down, so the two never overwrite each
        // other.
        const bool armed = test && model->armTestBlock(*test);
        if (!armed && DemoMode::isOn())
            model->applyDemo();
        return model;
    }();
    return *instance;
}
