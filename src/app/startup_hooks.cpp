#include "app/startup_hooks.h"

#include "app/launch_options.h"
#include "app/notch_overlay_controller.h"
#include "core/shell_actions.h"
#include "core/tab.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace StartupHooks {
namespace {

struct Row
{
    qint64 delayMs;
    bool endsRun;
};

// Indexed by Hook.
constexpr Row kTable[] = {
    {2000, false}, // testShare
    {4000, false}, // wrappedOut
    {4500, false}, // openWrapped
    {1000, false}, // stopPort
    {1500, false}, // convertFile
    {1200, false}, // convert
    {1500, false}, // openSettings
    {1000, true}, // testCard
    {1000, false}, // permission
    {600, false}, // startExpanded
};
static_assert(std::size(kTable) == std::size_t(Hook::startExpanded) + 1, "one row per hook");

const Row &row(Hook hook)
{
    return kTable[std::size_t(hook)];
}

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

qint64 delayMs(Hook hook)
{
    return row(hook).delayMs;
}

void schedule(NotchOverlayController &controller, Clock &clock, const LaunchOptions &options, const ShellActions &shell,
    std::vector<Action> tools)
{
    std::vector<Action> actions = std::move(tools);
    if (options.openSettings)
        actions.push_back({Hook::openSettings, [&shell, name = *options.openSettings] {
                               if (shell.showSettingsPage)
                                   shell.showSettingsPage(name);
                           }});
    if (options.testHover)
        controller.scheduleTestHover();
    if (options.startExpanded) {
        const std::optional<Tab> tab = Tabs::fromRawValue(options.startTab.value_or(QString()));
        actions.push_back({Hook::startExpanded, [&controller, tab] {
                               if (tab)
                                   controller.state().setTab(*tab);
                               controller.setExpanded(true, QStringLiteral("unspecified"), true);
                           }});
    }

    // One timer per delay, whose hooks run in the table's order: two timers due at the same
    // moment promise no order between them.
    std::stable_sort(actions.begin(), actions.end(), [](const Action &a, const Action &b) { return a.hook < b.hook; });
    std::map<qint64, std::vector<Action>> due;
    for (Action &action : actions) {
        if (action.run)
            due[row(action.hook).delayMs].push_back(std::move(action));
    }
    for (auto &[ms, group] : due) {
        after(controller, clock, ms, [group = std::move(group)] {
            for (const Action &action : group) {
                action.run();
                if (row(action.hook).endsRun)
                    return;
            }
        });
    }
}

} // namespace StartupHooks
