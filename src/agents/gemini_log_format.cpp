#include "agents/gemini_log_format.h"

#include "agents/log_read_state.h"
#include "core/saturating.h"
#include "platform/files/file_source.h"

#include <QFileInfo>

namespace AgentLogRead {
namespace {

// A Gemini CLI project's .project_root names a folder; anything larger is not one.
constexpr size_t kProjectRootLimit = 64u << 10;

namespace gemini {
// A message's slots come first: a line that is a message is read like an element of "messages".
enum Slot : quint8 {
    timestamp,
    type,
    content,
    id,
    tokens,
    input,
    cached,
    output,
    thoughts,
    model,
    set,
    setMessages,
    setSummary,
    rewindTo,
    sessionId,
    startTime,
    kind,
    summary,
    messages
};
const Field kTokens[] = {{"input", Take::count, input}, {"cached", Take::count, cached},
    {"output", Take::count, output}, {"thoughts", Take::count, thoughts}};
const Schema kTokensSchema {kTokens};
const Field kMessage[]
    = {{"timestamp", Take::text, timestamp}, {"type", Take::text, type}, {"content", Take::content, content},
        {"id", Take::text, id}, {"tokens", Take::object, tokens, &kTokensSchema}, {"model", Take::text, model}};
const Schema kMessageSchema {kMessage};
const Field kSet[] = {{"messages", Take::objects, setMessages, &kMessageSchema}, {"summary", Take::shown, setSummary}};
const Schema kSetSchema {kSet};
const Field kLine[] = {{"timestamp", Take::text, timestamp}, {"type", Take::text, type},
    {"content", Take::content, content}, {"id", Take::text, id}, {"tokens", Take::object, tokens, &kTokensSchema},
    {"model", Take::text, model}, {"$set", Take::object, set, &kSetSchema}, {"$rewindTo", Take::kind, rewindTo},
    {"sessionId", Take::kind, sessionId}, {"startTime", Take::text, startTime}, {"kind", Take::text, kind}};
const Schema kLineSchema {kLine};
const Field kChat[] = {{"startTime", Take::text, startTime}, {"summary", Take::shown, summary},
    {"messages", Take::objects, messages, &kMessageSchema}};
const Schema kChatSchema {kChat};
} // namespace gemini

// A Gemini CLI message's prompt text: a string, or the "text" strings of an array of objects
// joined by spaces; anything else is empty.
QString geminiText(const Record &r)
{
    const RecordScan::Slot &c = r[gemini::content];
    if (c.kind == Kind::string || (c.kind == Kind::array && c.allObjects))
        return c.shown.result();
    return QString();
}

} // namespace

void GeminiBatch::element(const Record &r)
{
    const auto ts = date(r, gemini::timestamp);
    if (ts) {
        first = first ? std::min(*first, *ts) : *ts;
        last = last ? std::max(*last, *ts) : *ts;
    }
    const std::string_view type = text(r, gemini::type);
    if (type == "user") {
        QString prompt = geminiText(r);
        if (!prompt.isEmpty()) {
            if (!firstPrompt)
                firstPrompt = prompt;
            lastPrompt = std::move(prompt);
        }
        return;
    }
    if (type != "gemini" || !isString(r, gemini::id) || !r.has(gemini::tokens, Kind::object))
        return;
    const qint64 input = r[gemini::input].count;
    const qint64 cached = r[gemini::cached].count;
    const qint64 output = r[gemini::output].count;
    const qint64 thoughts = r[gemini::thoughts].count;
    if ((input == 0 && output == 0 && thoughts == 0) || !ts)
        return;
    std::string_view model = text(r, gemini::model);
    if (model.empty())
        model = "gemini";
    Reply reply;
    reply.event.timestampMs = *ts;
    reply.event.tool = AgentTool::gemini;
    reply.event.input = std::max<qint64>(0, input - cached);
    reply.event.output = Saturating::add(output, thoughts);
    reply.event.cacheRead = std::min(input, cached);
    reply.model.assign(model);
    reply.id = r[gemini::id].text;
    const auto [it, added] = index.try_emplace(reply.id, replies.size());
    if (added) {
        reply.firstModel = reply.model;
        replies.push_back(std::move(reply));
    } else {
        reply.firstModel = std::move(replies[it->second].firstModel);
        replies[it->second] = std::move(reply);
    }
}

namespace GeminiLogFormat {

const Schema &lineSchema()
{
    return gemini::kLineSchema;
}

const Schema &chatSchema()
{
    return gemini::kChatSchema;
}

Line lineKind(const Record &r)
{
    if (r.has(gemini::set, Kind::object))
        return Line::update;
    if (r[gemini::rewindTo].kind != Kind::absent)
        return Line::rewind;
    const bool hasType = r[gemini::type].kind != Kind::absent;
    const bool hasSession = r[gemini::sessionId].kind != Kind::absent;
    return hasType || !hasSession ? Line::message : Line::header;
}

void applyUpdate(const Record &r, ClaudeCodeLog::FileState &s, GeminiBatch &batch, LogPools &pools)
{
    // Its messages only when all are objects.
    if (r.has(gemini::setMessages, Kind::array) && r[gemini::setMessages].allObjects)
        applyBatch(batch, s, pools);
    if (isString(r, gemini::setSummary) && !r[gemini::setSummary].shown.isEmpty())
        s.meta.title = r[gemini::setSummary].shown.result();
}

void applyHeader(const Record &r, ClaudeCodeLog::FileState &s)
{
    if (const auto start = date(r, gemini::startTime))
        s.meta.note(*start);
    if (text(r, gemini::kind) == "subagent" && !s.meta.title)
        s.meta.title = QStringLiteral("Subagent");
}

void applyBatch(GeminiBatch &batch, ClaudeCodeLog::FileState &s, LogPools &pools)
{
    if (batch.first)
        s.meta.note(*batch.first);
    if (batch.last)
        s.meta.note(*batch.last);
    if (batch.firstPrompt && !s.meta.firstPrompt)
        s.meta.firstPrompt = batch.firstPrompt;
    if (batch.lastPrompt)
        s.meta.lastPrompt = batch.lastPrompt;
    for (auto &reply : batch.replies) {
        reply.event.session = s.index;
        reply.event.model = s.modelIndex(pools.models, reply.model);
        // A reply seen before keeps its count; a new one counts once, under its first model.
        if (s.geminiEvents.insert_or_assign(reply.id, reply.event).second) {
            s.meta.messages += 1;
            s.countModel(s.modelIndex(pools.models, reply.firstModel));
        }
    }
}

void applyChat(const Record &r, ClaudeCodeLog::FileState &s, GeminiBatch &batch, LogPools &pools)
{
    const QString cwd = s.meta.cwd;
    const QString id = s.meta.sessionId;
    const qint64 modified = s.meta.fileModifiedMs;
    s.resetContent();
    s.meta = AISessionMeta();
    s.meta.sessionId = id;
    s.meta.filePath = id;
    s.meta.tool = AgentTool::gemini;
    s.meta.cwd = cwd;
    s.meta.fileModifiedMs = modified;
    if (const auto start = date(r, gemini::startTime))
        s.meta.note(*start);
    if (isString(r, gemini::summary) && !r[gemini::summary].shown.isEmpty())
        s.meta.title = r[gemini::summary].shown.result();
    if (r.has(gemini::messages, Kind::array) && r[gemini::messages].allObjects)
        applyBatch(batch, s, pools);
}

QString projectRoot(FileSource &files, const QString &chatPath)
{
    QString folder = QFileInfo(chatPath).absolutePath();
    auto components = [](const QString &p) { return p.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() + 1; };
    while (QFileInfo(folder).fileName() != QLatin1String("chats") && components(folder) >= 3)
        folder = QFileInfo(folder).absolutePath();
    const QString project = QFileInfo(folder).absolutePath();
    // Read like the logs: a FIFO or a huge file in its place is not waited for, nor read whole.
    if (const auto bytes
        = files.readSmall((project + QStringLiteral("/.project_root")).toStdString(), kProjectRootLimit)) {
        const QString text = qstr(*bytes).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QFileInfo(project).fileName();
}

} // namespace GeminiLogFormat

} // namespace AgentLogRead
