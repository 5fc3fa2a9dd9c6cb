#include "app/startup_hooks.h"

#include "app/launch_options.h"
#include "app/notch_overlay_controller.h"
#include "app/shell_actions.h"
#include "core/tab.h"
#include "platform/clock/clock.h"

namespace StartupHooks {
namespace {

void after(NotchOverlayController &controller, Clock &clock, qint64 ms, std::function<void()> work)
{
    ClockTimer *timer = clock.createTimer(&controller);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, &controller, [timer, work = std::move(work)] {
        work();
        timer->deleteLater();
    });
    timer->start(ms);
}

} // namespace

void schedule(NotchOverlayController &controller, Clock &clock, const LaunchOptions &options)
{
    if (options.openSettings)
        after(controller, clock, 1500, [name = *options.openSettings] {
            if (ShellActions::shared().showSettingsPage)
                ShellActions::shared().showSettingsPage(name);
        });
    if (options.testHover)
        controller.scheduleTestHover();
    if (!options.startExpanded)
        return;
    const std::optional<Tab> tab = Tabs::fromRawValue(options.startTab.value_or(QString()));
    after(controller, clock, 600, [&controller, tab] {
        if (tab)
            controller.state().setTab(*tab);
        controller.setExpanded(true, QStringLiteral("unspecified"), true);
    });
}

} // namespace StartupHooks
