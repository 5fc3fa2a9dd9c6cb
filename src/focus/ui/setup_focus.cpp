#include "focus/ui/setup_focus.h"

#include "components/tool_pages.h"
#include "core/app_settings.h"
#include "core/focus_target_sources.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "focus/quick_timer_model.h"
#include "focus/stopwatch_model.h"
#include "focus/timer_feed.h"
#include "focus/ui/focus_target_column.h"
#include "focus/ui/focus_view.h"
#include "platform/clock/clock.h"

void setupFocus(FocusSetup setup)
{
    PomodoroNotifier::shared().registerCategories();
    PomodoroModel &model = PomodoroModel::shared();
    StopwatchModel &stopwatch = StopwatchModel::shared();
    QuickTimerModel &quickTimer = QuickTimerModel::shared();

    registerTimerFeed(model, quickTimer, stopwatch);

    auto openSettings = std::move(setup.openSettings);
    ToolPages::registerPage(Tab::focus, [&model, &stopwatch, openSettings](NotchState &state, QWidget *parent) {
        auto *view = new FocusView(
            {model, stopwatch, AppSettings::shared(), Clock::system(), FocusTargetSources::all(), openSettings}, &state,
            parent);
        // A source that registers while the tool is shown joins at once.
        QObject::connect(FocusTargetSources::registry(), &FocusTargetRegistry::sourcesChanged, view,
            [view] { view->targetColumn()->setSources(FocusTargetSources::all()); });
        return view;
    });
}
