/*
 * Creates the focus models and connects them to the rest of the app. The notifier comes first
 * because the pomodoro model is built with a reference to it. The timer feed and the page factory
 * then keep references to the models, so the returned FocusArea must be kept for as long as either
 * is used.
 */
#include "focus/ui/setup_focus.h"

#include "components/tool_pages.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/focus_target_sources.h"
#include "core/live_activity.h"
#include "core/shell_actions.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "focus/quick_timer_model.h"
#include "focus/stopwatch_model.h"
#include "focus/timer_feed.h"
#include "focus/ui/focus_target_column.h"
#include "focus/ui/focus_view.h"
#include "platform/clock/clock.h"

// Defined here because the header only forward-declares the types held by the unique_ptrs, and
// destroying them needs the full types.
FocusArea::FocusArea() = default;
FocusArea::FocusArea(FocusArea &&) noexcept = default;
FocusArea &FocusArea::operator=(FocusArea &&) noexcept = default;

FocusArea::~FocusArea()
{
    // The model posts through the notifier until it goes.
    pomodoro.reset();
}

FocusArea setupFocus(const FocusContext &ctx)
{
    const AppContext &app = ctx.app;
    FocusArea area;
    area.notifier = std::make_unique<PomodoroNotifier>(app.notifier, app.settings);
    area.pomodoro = std::make_unique<PomodoroModel>(
        PomodoroModel::Services {app.clock, app.settings, app.activities, *area.notifier, app.sound, app.history});
    area.pomodoro->followSleep(app.session);
    area.stopwatch = std::make_unique<StopwatchModel>(app.clock, app.activities);
    area.quickTimer = std::make_unique<QuickTimerModel>();
    area.notifier->registerCategories();

    // These refer to the heap objects, not to the local area, so they stay valid when the area is
    // moved to the caller.
    PomodoroModel &model = *area.pomodoro;
    StopwatchModel &stopwatch = *area.stopwatch;
    registerTimerFeed(app.activities.timers(), model, *area.quickTimer, stopwatch);

    // The factory runs for each view it is asked for, so every new view starts with the sources
    // registered by then.
    ToolPages::registerPage(Tab::focus,
        [&model, &stopwatch, &settings = app.settings, &clock = app.clock, &shell = ctx.shell](
            NotchState &state, QWidget *parent) {
            auto *view = new FocusView({model, stopwatch, settings, clock, FocusTargetSources::all(),
                                           [&shell] { ShellActions::run(shell.showSettings); }},
                &state, parent);
            // A source that registers while the tool is shown joins at once.
            QObject::connect(FocusTargetSources::registry(), &FocusTargetRegistry::sourcesChanged, view,
                [view] { view->targetColumn()->setSources(FocusTargetSources::all()); });
            return view;
        });
    return area;
}
