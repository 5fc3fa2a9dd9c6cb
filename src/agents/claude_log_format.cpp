/*
 * Turns the scanned records of session log lines into usage events and session details. The
 * schemas name the keys to pick up and the slot each lands in, and parse reads the record by those
 * slots. What must last from line to line, such as the reply keys already seen, lives in the file
 * state. An assistant record can add an event to s.fresh, user and title records update s.meta,
 * and other kinds give at most a folder, a branch and a time.
 */
#include "agents/claude_log_format.h"

#include "agents/log_read_state.h"

namespace AgentLogRead {
namespace {
namespace claude {
// One flat numbering serves the line, its message and the usage inside it, so a nested key is read
// by its slot without walking down to it.
enum Slot : quint8 {
    type,
    cwd,
    branch,
    timestamp,
    requestId,
    uuid,
    customTitle,
    title,
    aiTitle,
    message,
    messageId,
    model,
    content,
    usage,
    input,
    output,
    cacheRead,
    cacheWrite
};
// Inner tables come first because the outer fields hold pointers to their schemas.
const Field kUsage[] = {{"input_tokens", Take::count, input}, {"output_tokens", Take::count, output},
    {"cache_read_input_tokens", Take::count, cacheRead}, {"cache_creation_input_tokens", Take::count, cacheWrite}};
const Schema kUsageSchema {kUsage};
const Field kMessage[] = {{"id", Take::hash, messageId}, {"model", Take::text, model},
    {"content", Take::shown, content}, {"usage", Take::object, usage, &kUsageSchema}};
const Schema kMessageSchema {kMessage};
const Field kLine[] = {{"type", Take::text, type}, {"cwd", Take::text, cwd}, {"gitBranch", Take::text, branch},
    {"timestamp", Take::text, timestamp}, {"requestId", Take::hash, requestId}, {"uuid", Take::hash, uuid},
    {"customTitle", Take::shown, customTitle}, {"title", Take::shown, title}, {"aiTitle", Take::shown, aiTitle},
    {"message", Take::object, message, &kMessageSchema}};
const Schema kLineSchema {kLine, true};
} // namespace claude
} // namespace

namespace ClaudeLogFormat {

const Schema &lineSchema()
{
    return claude::kLineSchema;
}

void parse(const Record &r, ClaudeCodeLog::FileState &s, LogPools &pools)
{
    const std::string_view kind = text(r, claude::type);
    // Comparing with the last text avoids interning the same folder again on each line. A later,
    // different folder replaces the earlier one.
    if (const std::string_view cwd = text(r, claude::cwd); !cwd.empty() && cwd != s.lastCwd) {
        s.lastCwd.assign(cwd);
        s.meta.cwd = pools.texts.intern(cwd);
    }
    // Git reports HEAD in place of a branch name when none is checked out; the last real branch is
    // then kept.
    if (const std::string_view br = text(r, claude::branch); !br.empty() && br != "HEAD" && br != s.lastBranch) {
        s.lastBranch.assign(br);
        s.meta.branch = pools.texts.intern(br);
    }
    const auto ts = date(r, claude::timestamp);
    if (ts)
        s.meta.note(*ts);

    if (kind == "assistant") {
        if (!r.has(claude::message, Kind::object) || !r.has(claude::usage, Kind::object))
            return;
        const RecordScan::StringHash id
            = isString(r, claude::messageId) ? r[claude::messageId].hash : RecordScan::StringHash();
        // The request id is preferred and the uuid stands in for it. Two records with the same
        // message id and request id make the same key, so the second is dropped and its tokens
        // aren't counted twice.
        const RecordScan::StringHash *second = isString(r, claude::requestId) ? &r[claude::requestId].hash
            : isString(r, claude::uuid)                                       ? &r[claude::uuid].hash
                                                                              : nullptr;
        // Without a request id or uuid the key is random: such a reply is never de-duplicated.
        if (second && !s.seen.insert(RecordScan::StringHash::joined(id, '|', *second)))
            return;
        if (!ts)
            return; // undated: never counted, and never dated "now"
        const std::string_view model = text(r, claude::model);
        AIUsageEvent e;
        e.timestampMs = *ts;
        e.session = s.index;
        e.model = s.modelIndex(pools.models, model);
        e.tool = AgentTool::claudeCode;
        e.input = r[claude::input].count;
        e.output = r[claude::output].count;
        e.cacheRead = r[claude::cacheRead].count;
        e.cacheWrite = r[claude::cacheWrite].count;
        s.fresh->push_back(e);
        s.meta.messages += 1;
        // A reply without a model name still counts its tokens and message, but gives no vote to a
        // model.
        if (!model.empty())
            s.countModel(e.model);
        return;
    }
    if (kind == "user") {
        // Content that isn't a plain string, such as a list of blocks, is not taken as a prompt.
        if (!r.has(claude::message, Kind::object) || !isString(r, claude::content))
            return;
        const QString prompt = r[claude::content].shown.result();
        if (prompt.isEmpty() || prompt.startsWith(QLatin1Char('<')) || prompt.startsWith(QLatin1String("[Image")))
            return;
        // Set once, while lastPrompt is overwritten: prompts A, B and C leave A as first and C as
        // last.
        if (!s.meta.firstPrompt)
            s.meta.firstPrompt = prompt;
        s.meta.lastPrompt = prompt;
        return;
    }
    if (kind == "custom-title" || kind == "ai-title") {
        // The first of these keys that holds a string, even an empty one, else a short string value.
        QString title;
        // Kept apart from title because an empty string also ends the search. With an empty
        // customTitle and a title of X, nothing is taken and the session's earlier title stays.
        bool found = false;
        for (const int slot : {claude::customTitle, claude::title, claude::aiTitle}) {
            if (isString(r, slot)) {
                found = true;
                if (!r[slot].shown.isEmpty())
                    title = r[slot].shown.result();
                break;
            }
        }
        if (!found && r.hasTitleCandidate)
            title = LogText::singleLine(qstr(r.titleCandidate));
        if (!title.isEmpty())
            s.meta.title = title;
    }
}

} // namespace ClaudeLogFormat

} // namespace AgentLogRead
