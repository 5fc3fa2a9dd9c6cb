#pragma once

#include "agents/claude_code_log.h"
#include "agents/log_records.h"

namespace AgentLogRead {

struct LogPools;

// Codex session logs: one JSON record a line, token counts as running totals of which each
// rise is one reply.
namespace CodexLogFormat {

// What a line is read by.
[[nodiscard]] const Schema &lineSchema();
void parse(const Record &record, ClaudeCodeLog::FileState &state, LogPools &pools);

} // namespace CodexLogFormat

} // namespace AgentLogRead
