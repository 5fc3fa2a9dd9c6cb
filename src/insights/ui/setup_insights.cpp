/*
 * Joins the recap, the pointer's mileage and screen time over stores that the caller owns.
 * setupInsights builds the recap model first, then the lazy window and share menu, and after that
 * starts the tracker, connects the pointer and session signals and registers the page. Its lambdas
 * run after it has returned, so they hold copies or references to longer-lived objects, not to the
 * local area. startReminders is a separate step that needs the sources setupInsights stored.
 */
#include "insights/ui/setup_insights.h"

#include "components/tool_pages.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/notch_state.h"
#include "core/shell_actions.h"
#include "insights/ui/mileage_share.h"
#include "insights/ui/screen_time_view.h"
#include "insights/ui/wrapped_window.h"
#include "insights/wrapped_model.h"
#include "insights/wrapped_reminders.h"
#include "platform/pointer/pointer_motion.h"
#include "platform/session/login_session.h"

#include <QCoreApplication>

// These are defined here because the header only forward-declares the types its unique_ptrs hold,
// and destroying those needs the full types.
InsightsArea::InsightsArea() = default;
InsightsArea::InsightsArea(InsightsArea &&) noexcept = default;
InsightsArea &InsightsArea::operator=(InsightsArea &&) noexcept = default;

InsightsArea::~InsightsArea()
{
    // The windows read the models.
    share.reset();
    // The window refers to the model in `wrapped`, which goes later, with the members, once this
    // body has run.
    window.reset();
    reminders.reset();
}

// Call it after setupInsights, which fills `sources`. The setting is read through the lambda on
// each call, so a change counts without a restart. A second call replaces the earlier reminders.
void InsightsArea::startReminders(const AppContext &app)
{
    AppSettings &settings = app.settings;
    reminders = std::make_unique<WrappedReminders>(WrappedReminders::Services {
        app.clock, app.defaults, app.notifier, [&settings] { return settings.wrappedReminders(); }, sources});
    reminders->start();
}

InsightsArea setupInsights(InsightsContext ctx)
{
    const AppContext &app = ctx.app;
    InsightsArea area;
    Mileage &mileage = ctx.mileage;
    ScreenTime &tracker = ctx.screenTime;
    const WrappedSources::Stores stores {app.history, mileage, tracker, ctx.usage};
    // `stores` and the maker are copied in, as both locals end with this call; each use makes the
    // sources afresh.
    area.sources = [stores, make = ctx.recapSources] { return make(stores); };
    const std::function<WrappedSummary::Sources()> &sources = area.sources;
    area.wrapped = std::make_unique<WrappedModel>(
        WrappedModel::Services {app.clock, sources, ctx.saveCard, app.opener, app.clipboard});
    WrappedModel &wrapped = *area.wrapped;
    Clock &clock = app.clock;
    const ShareTargets targets {app.opener, app.clipboard};
    // The factory may run after the area has moved to the caller. Its reference stays good because
    // the model lives on the heap and a move passes on only the pointer.
    area.window = Lazy<WrappedWindow>(
        [&wrapped, targets, look = ctx.look] { return std::make_unique<WrappedWindow>(wrapped, targets, look); });
    area.share = Lazy<MileageShare>([&mileage, &clock, save = ctx.saveCard, targets] {
        return std::make_unique<MileageShare>(mileage, clock, save, targets);
    });

    AppSettings &settings = app.settings;
    tracker.start();

    // The pointer is followed over the whole desktop, not only over our own windows.
    QObject::connect(&ctx.pointer, &PointerMotion::moved, &mileage, [&mileage](QPoint p) { mileage.record(p); });
    QObject::connect(&ctx.pointer, &PointerMotion::travelled, &mileage,
        [&mileage](QPoint p, double path) { mileage.recordTravel(p, path); });

    // Sleep stops the clock and starts saving both; a lock only stops the clock. The root saves
    // them at quit.
    LoginSession &session = app.session;
    // The tracker is put to sleep before it saves, so the save sees it already stopped.
    QObject::connect(&session, &LoginSession::aboutToSleep, &tracker, [&tracker, &mileage] {
        tracker.setAsleep(true);
        tracker.saveNow();
        mileage.saveNow();
    });
    // Waking clears only the sleep state; the lock has its own signal and setter.
    QObject::connect(&session, &LoginSession::resumed, &tracker, [&tracker] { tracker.setAsleep(false); });
    QObject::connect(&session, &LoginSession::lockedChanged, &tracker, &ScreenTime::setLocked);

    // The window's Lazy is captured by copy, since `area` is a local here.
    ToolPages::registerPage(Tab::screenTime,
        [&tracker, &settings, &clock, window = area.window, &shell = ctx.shell](
            NotchState &state, QWidget *parent) -> QWidget * {
            ScreenTimeView::Actions actions;
            actions.collapse = [&state] { state.collapse(); };
            // With no period given, the window refreshes the one the model has.
            actions.showWrapped = [window] { window.get().show(std::nullopt); };
            actions.showToolSettings = [&settings, &shell] {
                settings.setSettingsTab(AppSettings::SettingsTab::tools);
                ShellActions::run(shell.showSettings);
            };
            return new ScreenTimeView(state, tracker, settings.defaults(), clock, actions, parent);
        });
    return area;
}
