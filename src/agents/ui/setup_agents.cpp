#include "agents/ui/setup_agents.h"

#include "agents/ai_usage_model.h"
#include "agents/claude_alert_center.h"
#include "agents/ui/ai_usage_view.h"
#include "components/tool_pages.h"
#include "core/app_settings.h"

void setupAgents()
{
    ToolPages::registerPage(Tab::aiUsage, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new AIUsageView(AIUsageModel::shared(), state, AppSettings::shared(), parent);
    });
    ClaudeAlertCenter::shared().start();
    AIUsageModel::shared().start();
}
