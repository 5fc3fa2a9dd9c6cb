#include "agents/agent_types.h"

namespace AgentTools {

QString rawValue(AgentTool tool)
{
    switch (tool) {
    case AgentTool::claudeCode:
        return QStringLiteral("claudeCode");
    case AgentTool::codex:
        return QStringLiteral("codex");
    case AgentTool::gemini:
        return QStringLiteral("gemini");
    }
    return {};
}

std::optional<AgentTool> fromRawValue(const QString &raw)
{
    for (AgentTool t : {AgentTool::claudeCode, AgentTool::codex, AgentTool::gemini})
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

QString displayName(AgentTool tool)
{
    switch (tool) {
    case AgentTool::claudeCode:
        return QStringLiteral("Claude Code");
    case AgentTool::codex:
        return QStringLiteral("Codex");
    case AgentTool::gemini:
        return QStringLiteral("Gemini CLI");
    }
    return {};
}

} // namespace AgentTools
