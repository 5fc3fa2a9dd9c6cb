#pragma once

#include "agents/agent_types.h"

#include <QList>
#include <QSet>

#include <optional>

struct ProcessInfo;
class ProcessTable;

// Which coding agent, if any, a process is, from its executable path and its argument text
// (the whole argv joined by spaces).
namespace AgentProcesses {
[[nodiscard]] std::optional<AgentTool> match(const QString &executable, const QString &arguments);
[[nodiscard]] QSet<AgentTool> aliveTools(const QList<ProcessInfo> &processes);
// The same over a process table, decoding only the processes that mention an agent's name:
// every command match() accepts holds one of them.
[[nodiscard]] QSet<AgentTool> aliveTools(ProcessTable &table);
} // namespace AgentProcesses
