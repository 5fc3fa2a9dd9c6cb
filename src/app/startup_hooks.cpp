#include "app/startup_hooks.h"

#include "app/launch_options.h"
#include "app/notch_overlay_controller.h"
#include "core/shell_actions.h"
#include "core/tab.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>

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

// The armed hooks, in the order they run, and how far the run has got.
struct Queue
{
    std::vector<Action> actions;
    std::size_t next = 0;
    qint64 reachedMs = -1; // the latest delay whose timer has fired
    bool waiting = false; // on a started hook's done
    bool ended = false;
};

// Runs every hook that is due, in order, until one has started work that is not done yet.
void pump(const std::shared_ptr<Queue> &q)
{
    while (!q->waiting && !q->ended && q->next < q->actions.size()
        && row(q->actions[q->next].hook).delayMs <= q->reachedMs) {
        const Action &action = q->actions[q->next++];
        if (row(action.hook).endsRun)
            q->ended = true;
        if (action.start) {
            // The port hook's scan runs on its worker, where the GUI thread never waits for it
            // (the scan reads other processes' files under /proc); the hooks after it wait here
            // instead, so its line is written before a hook that ends the run.
            q->waiting = true;
            action.start([q] {
                q->waiting = false;
                pump(q);
            });
        } else {
            action.run();
        }
    }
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

    // One timer per delay; hooks run by delay, those due together in the table's order (two
    // timers due at the same moment promise no order between them), each after the one before
    // has finished.
    std::stable_sort(actions.begin(), actions.end(), [](const Action &a, const Action &b) {
        return std::pair(row(a.hook).delayMs, a.hook) < std::pair(row(b.hook).delayMs, b.hook);
    });
    actions.erase(std::remove_if(actions.begin(), actions.end(), [](const Action &a) { return !a.run && !a.start; }),
        actions.end());
    auto queue = std::make_shared<Queue>();
    queue->actions = std::move(actions);
    std::set<qint64> delays;
    for (const Action &action : queue->actions)
        delays.insert(row(action.hook).delayMs);
    for (qint64 ms : delays) {
        after(controller, clock, ms, [queue, ms] {
            queue->reachedMs = std::max(queue->reachedMs, ms);
            pump(queue);
        });
    }
}

} // namespace StartupHooks
