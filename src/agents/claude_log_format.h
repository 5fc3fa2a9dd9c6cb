#pragma once

#include "agents/claude_code_log.h"
#include "agents/log_records.h"

namespace AgentLogRead {

struct LogPools;

// Claude Code session logs: one JSON record a line. A reply counts once per message and request
// id; prompts, titles, the project folder and the branch describe the session.
namespace ClaudeLogFormat {

// What a line is read by.
[[nodiscard]] const Schema &lineSchema();
void parse(const Record &record, ClaudeCodeLog::FileState &state, LogPools &pools);

} // namespace ClaudeLogFormat

} // namespace AgentLogRead
