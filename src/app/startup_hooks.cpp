#include "app/startup_hooks.h"

#include "app/notch_overlay_controller.h"
#include "app/shell_actions.h"
#include "core/env_flags.h"
#include "core/tab.h"
#include "platform/clock/clock.h"

#include <QPointer>

namespace StartupHooks {

void schedule(NotchOverlayController &controller, Clock &clock)
{
    if (const std::optional<QString> page = EnvFlags::value("PERCHKIT_OPEN_SETTINGS")) {
        ClockTimer *timer = clock.createTimer(&controller);
        timer->setSingleShot(true);
        QObject::connect(timer, &ClockTimer::timeout, &controller, [name = *page, timer] {
            if (ShellActions::shared().showSettingsPage)
                ShellActions::shared().showSettingsPage(name);
            timer->deleteLater();
        });
        timer->start(1500);
    }
    if (!EnvFlags::isSet("PERCHKIT_START_EXPANDED"))
        return;
    const std::optional<Tab> tab = Tabs::fromRawValue(EnvFlags::value("PERCHKIT_START_TAB").value_or(QString()));
    ClockTimer *timer = clock.createTimer(&controller);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, &controller, [&controller, tab, timer] {
        if (tab)
            controller.state().setTab(*tab);
        controller.setExpanded(true, QStringLiteral("unspecified"), true);
        timer->deleteLater();
    });
    timer->start(600);
}

} // namespace StartupHooks
