#pragma once

#include "agents/claude_code_log.h"
#include "agents/log_records.h"

namespace AgentLogRead {

class ModelTable;
class TextPool;

// Claude Code session logs: one JSON record a line. A reply counts once per message and request
// id; prompts, titles, the project folder and the branch describe the session.
class ClaudeLogFormat final
{
public:
    ClaudeLogFormat(ModelTable &models, TextPool &texts);

    // What a line is read by.
    [[nodiscard]] static const Schema &lineSchema();
    void parse(const Record &record, ClaudeCodeLog::FileState &state) const;

private:
    ModelTable &m_models;
    TextPool &m_texts;
};

} // namespace AgentLogRead
