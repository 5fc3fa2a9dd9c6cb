/*
 * Builds the agent alerts and the usage model from the app's services and registers the page that
 * shows the model. The page itself is made later, when the registered function is called.
 */
#include "agents/ui/setup_agents.h"

#include "agents/ai_usage_model.h"
#include "agents/claude_alert_center.h"
#include "agents/ui/ai_usage_view.h"
#include "agents/usage_recorder.h"
#include "components/tool_pages.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "platform/sound/sound_player.h"

// The header only declares ClaudeAlertCenter, and a unique_ptr needs the whole type to delete it,
// so these members are defined here.
AgentsArea::AgentsArea() = default;
AgentsArea::AgentsArea(AgentsArea &&) noexcept = default;
AgentsArea &AgentsArea::operator=(AgentsArea &&) noexcept = default;
AgentsArea::~AgentsArea() = default;

AgentsArea setupAgents(const AgentsContext &ctx)
{
    const AppContext &app = ctx.app;
    AgentsArea area;
    SoundPlayer &sound = app.sound;
    auto play = [&sound](Sound which) { sound.play(which); };
    area.alerts = std::make_unique<ClaudeAlertCenter>(ClaudeAlertCenter::Dependencies {
        app.clock, app.activities, app.settings, play, ctx.eventsWatch, ctx.locks, ctx.hookFiles});
    AppSettings &settings = app.settings;
    WrappedHistory &history = app.history;
    area.usage = ctx.makeUsage(
        AIUsageModel::Dependencies {app.clock, app.activities, settings, ctx.processes, ctx.logFiles, ctx.logRoot,
            [&history](const QList<AIDayTotals> &days) { UsageRecorder::recordDayTotals(history, days); }});
    // Refers to the model itself, not to area, so it stays valid when area is moved to the caller,
    // who must keep the model alive for the pages.
    AIUsageModel &usage = *area.usage;
    ToolPages::registerPage(Tab::aiUsage,
        [&usage, &hooks = ctx.hooks, &opener = app.opener, &settings](NotchState &state, QWidget *parent) -> QWidget * {
            return new AIUsageView(usage, hooks, opener, state, settings, parent);
        });
    return area;
}
