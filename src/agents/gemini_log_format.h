#pragma once

#include "agents/agent_types.h"
#include "agents/log_records.h"

#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace AgentLogRead {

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

// What a Gemini CLI line and a whole chat are read by.
namespace gemini {
extern const Schema kLineSchema;
} // namespace gemini

} // namespace AgentLogRead
