// A stand-in for the app in the notification round trip: the focus timers as start-up builds
// them, over the real desktop notifier, without windows. Quits after PERCHKIT_DRIVER_SECONDS.
#include "core/debug_log.h"
#include "core/notification_names.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "platform/bus/app_bus.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PomodoroNotifier::shared().registerCategories();
    (void)PomodoroModel::shared();

    QObject observer;
    AppBus::instance().observe(NotificationNames::timerFinished, &observer,
        [](const QVariant &) { DebugLog::write(QStringLiteral("driver: timer finished")); });
    AppBus::instance().observe(NotificationNames::pomodoroRevealRequested, &observer,
        [](const QVariant &) { DebugLog::write(QStringLiteral("driver: reveal requested")); });

    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("PERCHKIT_DRIVER_SECONDS", &ok);
    QTimer::singleShot((ok ? seconds : 90) * 1000, &app, [] {
        DebugLog::flush();
        QCoreApplication::quit();
    });
    const int rc = app.exec();
    DebugLog::flush();
    return rc;
}
