// Agent log records, read two ways: by the streaming record scanner the reader uses, and by a
// full JSON parser (simdjson's document model, which the logs were once read with). Both must
// agree on whether the input is one JSON object and on every field each schema keeps, whatever
// pieces the input arrives in.
#include "agents/log_text.h"
#include "agents/record_scanner.h"
#include "fuzz_support.h"

#include <simdjson.h>

#include <cmath>
#include <string>
#include <vector>

using namespace RecordScan;

namespace {

// The schemas of the reader, field for field.
const Field kClaudeUsage[] = {{"input_tokens", Take::count, 14}, {"output_tokens", Take::count, 15},
    {"cache_read_input_tokens", Take::count, 16}, {"cache_creation_input_tokens", Take::count, 17}};
const Schema kClaudeUsageSchema {kClaudeUsage};
const Field kClaudeMessage[] = {{"id", Take::hash, 10}, {"model", Take::text, 11}, {"content", Take::shown, 12},
    {"usage", Take::object, 13, &kClaudeUsageSchema}};
const Schema kClaudeMessageSchema {kClaudeMessage};
const Field kClaudeLine[]
    = {{"type", Take::text, 0}, {"cwd", Take::text, 1}, {"gitBranch", Take::text, 2}, {"timestamp", Take::text, 3},
        {"requestId", Take::hash, 4}, {"uuid", Take::hash, 5}, {"customTitle", Take::shown, 6},
        {"title", Take::shown, 7}, {"aiTitle", Take::shown, 8}, {"message", Take::object, 9, &kClaudeMessageSchema}};
const Schema kClaude {kClaudeLine, true};

const Field kTotals[]
    = {{"input_tokens", Take::count, 11}, {"output_tokens", Take::count, 12}, {"cached_input_tokens", Take::count, 13}};
const Schema kTotalsSchema {kTotals};
const Field kInfo[] = {{"model", Take::text, 9}, {"total_token_usage", Take::object, 10, &kTotalsSchema}};
const Schema kInfoSchema {kInfo};
const Field kGit[] = {{"branch", Take::text, 6}};
const Schema kGitSchema {kGit};
const Field kPayload[] = {{"type", Take::text, 3}, {"cwd", Take::text, 4}, {"git", Take::object, 5, &kGitSchema},
    {"model", Take::text, 7}, {"info", Take::object, 8, &kInfoSchema}};
const Schema kPayloadSchema {kPayload};
const Field kCodexLine[]
    = {{"timestamp", Take::text, 0}, {"type", Take::text, 1}, {"payload", Take::object, 2, &kPayloadSchema}};
const Schema kCodex {kCodexLine};

const Field kTokens[]
    = {{"input", Take::count, 5}, {"cached", Take::count, 6}, {"output", Take::count, 7}, {"thoughts", Take::count, 8}};
const Schema kTokensSchema {kTokens};
const Field kMessage[] = {{"timestamp", Take::text, 0}, {"type", Take::text, 1}, {"content", Take::content, 2},
    {"id", Take::text, 3}, {"tokens", Take::object, 4, &kTokensSchema}, {"model", Take::text, 9}};
const Schema kMessageSchema {kMessage};
const Field kSet[] = {{"messages", Take::objects, 11, &kMessageSchema}, {"summary", Take::shown, 12}};
const Schema kSetSchema {kSet};
const Field kGeminiLine[] = {{"timestamp", Take::text, 0}, {"type", Take::text, 1}, {"content", Take::content, 2},
    {"id", Take::text, 3}, {"tokens", Take::object, 4, &kTokensSchema}, {"model", Take::text, 9},
    {"$set", Take::object, 10, &kSetSchema}, {"$rewindTo", Take::kind, 13}, {"sessionId", Take::kind, 14},
    {"startTime", Take::text, 15}, {"kind", Take::text, 16}};
const Schema kGemini {kGeminiLine};
const Field kChat[]
    = {{"startTime", Take::text, 15}, {"summary", Take::shown, 17}, {"messages", Take::objects, 18, &kMessageSchema}};
const Schema kChatSchema {kChat};

const Schema *const kSchemas[] = {&kClaude, &kCodex, &kGemini, &kChatSchema};

bool isStructuralKey(std::string_view key)
{
    static const std::string_view keys[]
        = {"type", "sessionId", "session_id", "uuid", "parentUuid", "leafUuid", "messageId", "requestId", "timestamp",
            "cwd", "gitBranch", "version", "userType", "isSidechain", "slug", "agentId"};
    for (auto k : keys)
        if (k == key)
            return true;
    return false;
}

QString qstr(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The count rule the parsers always had.
qint64 count(simdjson::dom::element e)
{
    switch (e.type()) {
    case simdjson::dom::element_type::INT64:
        return std::max<qint64>(0, e.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64: {
        const auto v = e.get_uint64().value_unsafe();
        return v > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(v);
    }
    case simdjson::dom::element_type::DOUBLE: {
        const double d = e.get_double().value_unsafe();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18)
            return std::max<qint64>(0, qint64(d));
        return 0;
    }
    default:
        return 0;
    }
}

Kind kindOf(simdjson::dom::element e)
{
    switch (e.type()) {
    case simdjson::dom::element_type::STRING:
        return Kind::string;
    case simdjson::dom::element_type::OBJECT:
        return Kind::object;
    case simdjson::dom::element_type::ARRAY:
        return Kind::array;
    case simdjson::dom::element_type::BOOL:
    case simdjson::dom::element_type::NULL_VALUE:
        return Kind::literal;
    default:
        return Kind::number;
    }
}

quint64 hashOf(std::string_view s)
{
    StringHash h, empty;
    h.feed(s.data(), s.size());
    return StringHash::joined(h, '|', empty);
}

bool allObjects(simdjson::dom::array a)
{
    for (auto e : a)
        if (!e.is_object())
            return false;
    return true;
}

// One value as the scanner keeps it, written out.
std::string show(Take take, Kind kind, const std::string &text, quint64 hash, qint64 n, const QString &shown)
{
    std::string out = std::to_string(int(kind)) + ":";
    switch (take) {
    case Take::text:
        return out + (kind == Kind::string ? text : std::string());
    case Take::hash:
        return out + (kind == Kind::string ? std::to_string(hash) : std::string());
    case Take::shown:
    case Take::content:
        return out + shown.toStdString();
    case Take::count:
        return out + std::to_string(n);
    default:
        return out;
    }
}

std::string printRecord(const Record &r, const Schema &schema, const std::vector<std::string> &elements)
{
    std::string out;
    for (const Field &f : schema.fields) {
        const Slot &s = r[f.slot];
        QString shown;
        if (f.take == Take::shown && s.kind == Kind::string)
            shown = s.shown.result();
        if (f.take == Take::content && (s.kind == Kind::string || (s.kind == Kind::array && s.allObjects)))
            shown = s.shown.result();
        StringHash empty;
        out += std::string(f.key) + "="
            + show(f.take, s.kind, s.text, StringHash::joined(s.hash, '|', empty), s.count, shown) + ";";
        if (f.take == Take::object && s.kind == Kind::object)
            out += "{" + printRecord(r, *f.child, elements) + "}";
        if (f.take == Take::objects && s.kind == Kind::array) {
            out += s.allObjects ? "[" : "[not all objects]";
            if (s.allObjects)
                for (const auto &e : elements)
                    out += "(" + e + ")";
        }
    }
    if (schema.titleCandidate)
        out += "candidate=" + (r.hasTitleCandidate ? r.titleCandidate : std::string()) + ";";
    return out;
}

std::string printDom(simdjson::dom::object o, const Schema &schema)
{
    std::string out;
    for (const Field &f : schema.fields) {
        simdjson::dom::element e;
        Kind kind = Kind::absent;
        if (o.at_key(f.key).get(e) == simdjson::SUCCESS)
            kind = kindOf(e);
        std::string_view text;
        if (kind == Kind::string)
            text = e.get_string().value_unsafe();
        QString shown;
        if (f.take == Take::shown && kind == Kind::string)
            shown = LogText::singleLine(qstr(text));
        if (f.take == Take::content) {
            if (kind == Kind::string) {
                shown = LogText::singleLine(qstr(text));
            } else if (simdjson::dom::array a;
                       kind == Kind::array && e.get_array().get(a) == simdjson::SUCCESS && allObjects(a)) {
                QStringList parts;
                for (auto part : a) {
                    std::string_view t;
                    if (part.get_object().value_unsafe().at_key("text").get_string().get(t) == simdjson::SUCCESS)
                        parts.append(qstr(t));
                }
                shown = LogText::singleLine(parts.join(QLatin1Char(' ')));
            }
        }
        out += std::string(f.key) + "="
            + show(f.take, kind, std::string(text), kind == Kind::string ? hashOf(text) : 0,
                kind == Kind::absent ? 0 : count(e), shown)
            + ";";
        if (f.take == Take::object && kind == Kind::object)
            out += "{" + printDom(e.get_object().value_unsafe(), *f.child) + "}";
        if (f.take == Take::objects && kind == Kind::array) {
            const auto a = e.get_array().value_unsafe();
            out += allObjects(a) ? "[" : "[not all objects]";
            if (allObjects(a))
                for (auto element : a)
                    out += "(" + printDom(element.get_object().value_unsafe(), *f.child) + ")";
        }
    }
    if (schema.titleCandidate) {
        std::string candidate;
        for (auto field : o) {
            std::string_view v;
            if (isStructuralKey(field.key) || field.value.get_string().get(v) != simdjson::SUCCESS)
                continue;
            const auto units = qstr(v).size();
            if (units >= 4 && units < 120) {
                candidate = std::string(v);
                break;
            }
        }
        out += "candidate=" + candidate + ";";
    }
    return out;
}

struct Printed final : ElementSink
{
    const Schema *schema = nullptr;
    std::vector<std::string> seen;
    void element(const Record &r) override { seen.push_back(printRecord(r, *schema, {})); }
};

const Schema *elementSchema(const Schema &schema)
{
    for (const Field &f : schema.fields) {
        if (f.take == Take::objects)
            return f.child;
        if (f.take == Take::object)
            if (const Schema *inner = elementSchema(*f.child))
                return inner;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    const std::string_view doc(reinterpret_cast<const char *>(data), size);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::object object;
    const bool valid = parser.parse(doc.data(), doc.size()).get(root) == simdjson::SUCCESS
        && root.get_object().get(object) == simdjson::SUCCESS;
    // Pieces of 1 to 16 bytes, chosen by the input itself, besides the whole.
    const size_t piece = size ? 1 + data[0] % 16 : 1;
    for (const Schema *schema : kSchemas) {
        for (const size_t step : {size, piece}) {
            Scanner scanner;
            Record record;
            Printed sink;
            sink.schema = elementSchema(*schema);
            scanner.begin(*schema, record, &sink);
            for (size_t at = 0; at < size; at += std::max<size_t>(1, step))
                scanner.feed(doc.data() + at, std::min(std::max<size_t>(1, step), size - at));
            const bool scanned = scanner.finish();
            FUZZ_CHECK(scanned == valid);
            if (scanned && valid)
                FUZZ_CHECK(printRecord(record, *schema, sink.seen) == printDom(object, *schema));
        }
    }
    return 0;
}
