// Measures what a running Pomodoro costs per minute of wall time: process CPU time, timer
// wake-ups and repaints, first with the panel closed (the engine and the collapsed notch's
// text feed), then with the focus tool shown. Usage: focus_timer_bench [seconds per case]
#include "components/animation.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/notch_state.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "focus/stopwatch_model.h"
#include "focus/timer_activity.h"
#include "focus/ui/dial_column.h"
#include "focus/ui/focus_view.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/sound/recording_sound_player.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void runFor(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures
{
    double cpuPerMinuteMs;
    double ticksPerMinute;
    double changesPerMinute;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    Anim::setDisabled(true);

    QTemporaryDir dir;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings(store, login);
    Clock &clock = Clock::system();
    LiveActivityCenter activities(clock);
    FakeUserNotifier notifier;
    PomodoroNotifier pomodoroNotifier(notifier, settings);
    RecordingSoundPlayer sound;
    QuitSaves quit;
    WrappedHistory history(
        std::make_shared<DiskStoreFile>(dir.path() + QStringLiteral("/wrapped-history.json"), WrappedHistory::kFile),
        quit, {clock});
    PomodoroModel model({clock, settings, activities, pomodoroNotifier, sound, history});
    StopwatchModel stopwatch(clock, activities);

    // The collapsed notch listens to this feed; count the changes it would repaint for.
    int ticks = 0;
    int feedChanges = 0;
    std::optional<TimerActivityView> last;
    QObject::connect(&model, &PomodoroModel::remainingChanged, &app, [&] {
        ++ticks;
        const TimerActivityView now = TimerActivity::pomodoro(model);
        if (last != now) {
            last = now;
            ++feedChanges;
        }
    });

    const auto measure = [&](auto &&during) {
        ticks = 0;
        feedChanges = 0;
        const double cpu0 = cpuMs();
        runFor(seconds);
        const double cpu = cpuMs() - cpu0;
        during();
        const double perMinute = 60.0 / seconds;
        return Figures {cpu * perMinute, ticks * perMinute, feedChanges * perMinute};
    };

    model.start(25, PomodoroModel::Phase::focus);
    runFor(1);
    const Figures closed = measure([] {});
    std::printf("panel closed: %.1f ms CPU per minute (%.2f%% of a core), %.0f ticks/min, %.0f collapsed-text "
                "changes/min\n",
        closed.cpuPerMinuteMs, closed.cpuPerMinuteMs / 600.0, closed.ticksPerMinute, closed.changesPerMinute);

    NotchState state;
    FocusView view({model, stopwatch, settings, clock, {}, {}}, &state);
    view.resize(900, 300);
    view.show();
    runFor(1);
    const int paints0 = view.dialColumn()->dialPaintCount();
    int paints = 0;
    const Figures open = measure([&] { paints = view.dialColumn()->dialPaintCount() - paints0; });
    std::printf("panel open:   %.1f ms CPU per minute (%.2f%% of a core), %.0f ticks/min, %.0f dial repaints/min\n",
        open.cpuPerMinuteMs, open.cpuPerMinuteMs / 600.0, open.ticksPerMinute, paints * 60.0 / seconds);

    model.stop();
    const double idle0 = cpuMs();
    runFor(std::max(2, seconds / 2));
    std::printf(
        "idle (stopped, panel open): %.1f ms CPU per minute\n", (cpuMs() - idle0) * 60.0 / std::max(2, seconds / 2));
    return 0;
}
