#pragma once

#include "agents/agent_types.h"
#include "agents/claude_code_log.h"
#include "agents/log_records.h"

#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class FileSource;

namespace AgentLogRead {

struct LogPools;

// The effects of Gemini CLI messages, gathered while their document streams by and applied once
// it turned out valid: the time span, the first and last prompt, and one reply per id (counted
// once, with the model of its first appearance, and stored as its last).
class GeminiBatch final : public RecordScan::ElementSink
{
public:
    struct Reply
    {
        std::string id;
        AIUsageEvent event;
        std::string model;
        std::string firstModel;
    };

    void clear()
    {
        first.reset();
        last.reset();
        firstPrompt.reset();
        lastPrompt.reset();
        replies.clear();
        index.clear();
    }

    void element(const Record &r) override;

    std::optional<qint64> first;
    std::optional<qint64> last;
    std::optional<QString> firstPrompt;
    std::optional<QString> lastPrompt;
    std::vector<Reply> replies; // in the order their ids first appeared
    std::unordered_map<std::string, size_t> index;
};

// Gemini CLI chats: a whole JSON document, or one record a line (messages, updates of the chat
// and a session header). A reply counts once per message id, and its record is its last form.
namespace GeminiLogFormat {

enum class Line { update, rewind, message, header };

// What a line and a whole chat are read by.
[[nodiscard]] const Schema &lineSchema();
[[nodiscard]] const Schema &chatSchema();
[[nodiscard]] Line lineKind(const Record &line);

// An update of the chat: its messages, gathered in batch, then its summary.
void applyUpdate(const Record &line, ClaudeCodeLog::FileState &state, GeminiBatch &batch, LogPools &pools);
// The session header: its start time, and the title of a subagent's session.
void applyHeader(const Record &line, ClaudeCodeLog::FileState &state);
// A whole chat read anew: the file's state starts over from it.
void applyChat(const Record &chat, ClaudeCodeLog::FileState &state, GeminiBatch &batch, LogPools &pools);
// Gathered messages, applied to the file.
void applyBatch(GeminiBatch &batch, ClaudeCodeLog::FileState &state, LogPools &pools);

// The project folder of a chat: the text of .project_root, else the hash folder's name.
[[nodiscard]] QString projectRoot(FileSource &files, const QString &chatPath);

} // namespace GeminiLogFormat

} // namespace AgentLogRead
