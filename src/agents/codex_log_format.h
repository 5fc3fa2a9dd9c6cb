#pragma once

#include "agents/claude_code_log.h"
#include "agents/log_records.h"

namespace AgentLogRead {

class ModelTable;
class TextPool;

// Codex session logs: one JSON record a line, token counts as running totals of which each
// rise is one reply.
class CodexLogFormat final
{
public:
    CodexLogFormat(ModelTable &models, TextPool &texts);

    // What a line is read by.
    [[nodiscard]] static const Schema &lineSchema();
    void parse(const Record &record, ClaudeCodeLog::FileState &state) const;

private:
    ModelTable &m_models;
    TextPool &m_texts;
};

} // namespace AgentLogRead
