#pragma once

#include "agents/agent_types.h"

#include <QList>
#include <QSet>

#include <optional>

struct ProcessInfo;

// Which coding agent, if any, a process is, from its executable path and its argument text
// (the whole argv joined by spaces).
namespace AgentProcesses {
[[nodiscard]] std::optional<AgentTool> match(const QString &executable, const QString &arguments);
[[nodiscard]] QSet<AgentTool> aliveTools(const QList<ProcessInfo> &processes);
} // namespace AgentProcesses
