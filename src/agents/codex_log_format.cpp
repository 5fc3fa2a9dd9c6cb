/*
 * Turns running token totals into usage events by taking the difference between one record and the
 * next. The previous totals sit in s.codexLastTotal, so the lines of a log must be parsed in file
 * order with the same state. A session_meta record sets the folder and branch, a token_count
 * record may add an event, and the remaining kinds only contribute their timestamp.
 */
#include "agents/codex_log_format.h"

#include "agents/log_read_state.h"

namespace AgentLogRead {
namespace {
namespace codex {
enum Slot : quint8 {
    timestamp,
    type,
    payload,
    payloadType,
    cwd,
    git,
    branch,
    payloadModel,
    info,
    infoModel,
    totals,
    input,
    output,
    cached
};
const Field kTotals[] = {{"input_tokens", Take::count, input}, {"output_tokens", Take::count, output},
    {"cached_input_tokens", Take::count, cached}};
const Schema kTotalsSchema {kTotals};
const Field kInfo[] = {{"model", Take::text, infoModel}, {"total_token_usage", Take::object, totals, &kTotalsSchema}};
const Schema kInfoSchema {kInfo};
const Field kGit[] = {{"branch", Take::text, branch}};
const Schema kGitSchema {kGit};
const Field kPayload[]
    = {{"type", Take::text, payloadType}, {"cwd", Take::text, cwd}, {"git", Take::object, git, &kGitSchema},
        {"model", Take::text, payloadModel}, {"info", Take::object, info, &kInfoSchema}};
const Schema kPayloadSchema {kPayload};
const Field kLine[] = {{"timestamp", Take::text, timestamp}, {"type", Take::text, type},
    {"payload", Take::object, payload, &kPayloadSchema}};
const Schema kLineSchema {kLine};
} // namespace codex
} // namespace

namespace CodexLogFormat {

const Schema &lineSchema()
{
    return codex::kLineSchema;
}

void parse(const Record &r, ClaudeCodeLog::FileState &s, LogPools &pools)
{
    const auto ts = date(r, codex::timestamp);
    if (ts)
        s.meta.note(*ts);
    const std::string_view kind = text(r, codex::type);
    if (!r.has(codex::payload, Kind::object))
        return;
    if (kind == "session_meta") {
        if (isString(r, codex::cwd))
            s.meta.cwd = pools.texts.intern(r[codex::cwd].text);
        if (r.has(codex::git, Kind::object) && isString(r, codex::branch))
            s.meta.branch = pools.texts.intern(r[codex::branch].text);
        return;
    }
    if (kind != "event_msg" || text(r, codex::payloadType) != "token_count")
        return;
    if (!r.has(codex::info, Kind::object) || !r.has(codex::totals, Kind::object))
        return;
    const std::array<qint64, 3> current = {r[codex::input].count, r[codex::output].count, r[codex::cached].count};
    // The first totals are measured from zero, so they count in full.
    const std::array<qint64, 3> last = s.codexLastTotal.value_or(std::array<qint64, 3> {0, 0, 0});
    // A total that falls, as after a restart of the count, gives 0 and not a negative amount; the
    // lower figure becomes the new base.
    const qint64 dIn = std::max<qint64>(0, current[0] - last[0]);
    const qint64 dOut = std::max<qint64>(0, current[1] - last[1]);
    const qint64 dCached = std::max<qint64>(0, current[2] - last[2]);
    // Stored before the return below, so the rise of an undated record isn't added to the next
    // event.
    s.codexLastTotal = current;
    if ((dIn == 0 && dOut == 0 && dCached == 0) || !ts)
        return;
    // The model in info wins over the one in the payload, and this name is used when neither is a
    // string.
    std::string_view model = "codex";
    if (isString(r, codex::infoModel))
        model = r[codex::infoModel].text;
    else if (isString(r, codex::payloadModel))
        model = r[codex::payloadModel].text;
    AIUsageEvent e;
    e.timestampMs = *ts;
    e.session = s.index;
    e.model = s.modelIndex(pools.models, model);
    e.tool = AgentTool::codex;
    // The input total includes cached tokens, which are reported apart. From 1000 input and 600
    // cached to 1500 and 900, the rises are 500 and 300, giving 200 input and 300 cacheRead.
    e.input = std::max<qint64>(0, dIn - dCached);
    e.output = dOut;
    e.cacheRead = dCached;
    s.fresh->push_back(e);
    s.meta.messages += 1;
    s.countModel(e.model);
}

} // namespace CodexLogFormat

} // namespace AgentLogRead
