#include "agents/claude_code_log.h"

#include "agents/log_text.h"
#include "agents/record_scanner.h"
#include "core/saturating.h"
#include "platform/files/file_source.h"
#include "platform/memory/heap_release.h"
#include "platform/worker/worker_pool.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using RecordScan::Field;
using RecordScan::Kind;
using RecordScan::Record;
using RecordScan::Schema;
using RecordScan::Take;

// Each reading thread reads through one buffer of this size, whatever the length of the lines:
// a longer line streams through the scanner in pieces.
constexpr size_t kChunkBytes = 256u << 10;
constexpr qint64 kParallelThreshold = 32 << 20;
// A Gemini CLI project's .project_root names a folder; anything larger is not one.
constexpr size_t kProjectRootLimit = 64u << 10;
// A whole-JSON session larger than this is left unread: a long chat takes a few megabytes.
constexpr qint64 kMaxWholeJsonBytes = 64 << 20;

// Open-addressing set of 64-bit key hashes: 16 bytes per key at most, against ~100 for a set of
// strings. Equal hashes of different keys would merge two replies; at 64 bits that needs
// billions of replies in one file.
class HashSet64
{
public:
    bool insert(quint64 h)
    {
        if (h == 0)
            h = 1; // 0 marks an empty slot
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == h)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = h;
                ++m_count;
                return true;
            }
        }
    }
    [[nodiscard]] size_t bytes() const { return m_slots.capacity() * sizeof(quint64); }
    [[nodiscard]] bool empty() const { return m_count == 0; }
    template <typename F> void forEach(F &&f) const
    {
        for (quint64 h : m_slots)
            if (h != 0)
                f(h);
    }

private:
    void grow()
    {
        std::vector<quint64> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        m_count = 0;
        for (quint64 h : old)
            if (h != 0)
                insert(h);
    }
    std::vector<quint64> m_slots;
    size_t m_count = 0;
};

// The key hashes of one file: a sorted array (8 bytes a key) and a set of those found by the
// read in progress, merged into the array when the read ends.
class KeySet
{
public:
    bool insert(quint64 h)
    {
        if (h == 0)
            h = 1;
        if (std::binary_search(m_sorted.begin(), m_sorted.end(), h))
            return false;
        return m_fresh.insert(h);
    }
    void commit()
    {
        if (m_fresh.empty())
            return;
        std::vector<quint64> fresh;
        m_fresh.forEach([&fresh](quint64 h) { fresh.push_back(h); });
        std::sort(fresh.begin(), fresh.end());
        std::vector<quint64> merged;
        merged.reserve(m_sorted.size() + fresh.size());
        std::merge(m_sorted.begin(), m_sorted.end(), fresh.begin(), fresh.end(), std::back_inserter(merged));
        m_sorted = std::move(merged);
        m_fresh = HashSet64();
    }
    [[nodiscard]] size_t bytes() const { return m_sorted.capacity() * sizeof(quint64) + m_fresh.bytes(); }

private:
    std::vector<quint64> m_sorted;
    HashSet64 m_fresh;
};

// Model identifiers, shared by every file of the reader.
class ModelTable
{
public:
    quint16 intern(std::string_view name)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_index.find(std::string(name));
        if (it != m_index.end())
            return it->second;
        if (m_names.size() >= 0xFFFF)
            return quint16(0xFFFE);
        const auto idx = quint16(m_names.size());
        m_names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        m_index.emplace(std::string(name), idx);
        return idx;
    }
    QList<QString> names()
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }
    QString name(quint16 idx)
    {
        std::lock_guard lock(m_mutex);
        return m_names.value(idx);
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, quint16> m_index;
    QList<QString> m_names;
};

// Project folders and branch names, one copy each however many sessions share them.
class TextPool
{
public:
    QString intern(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_texts.find(std::string(text));
        if (it != m_texts.end())
            return it->second;
        const QString copy = QString::fromUtf8(text.data(), qsizetype(text.size()));
        m_texts.emplace(std::string(text), copy);
        return copy;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, QString> m_texts;
};

struct FileState
{
    std::string path;
    AgentTool tool = AgentTool::claudeCode;
    bool wholeJson = false;
    quint32 index = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 offset = 0;
    std::string carry;
    bool discarding = false; // dropping the rest of an overlong line until its line feed
    KeySet seen;
    std::optional<std::array<qint64, 3>> codexLastTotal;
    std::unordered_map<std::string, AIUsageEvent> geminiEvents;
    std::optional<qint64> jsonModifiedNs;
    std::shared_ptr<AIUsageRecords> events = std::make_shared<AIUsageRecords>();
    AIUsageRecords *fresh = nullptr; // the records found by the read in progress
    std::vector<std::pair<quint16, qint64>> modelCounts;
    std::string lastCwd;
    std::string lastBranch;
    std::string lastModel;
    quint16 lastModelIdx = 0;
    bool hasLastModel = false;
    AISessionMeta meta;
    AIUsageChunk published; // records at or after the cutoff, as handed to snapshots
    bool dirty = true;

    void resetContent()
    {
        offset = 0;
        carry.clear();
        discarding = false;
        seen = KeySet();
        codexLastTotal.reset();
        geminiEvents.clear();
        jsonModifiedNs.reset();
        events = std::make_shared<AIUsageRecords>();
        modelCounts.clear();
        lastCwd.clear();
        lastBranch.clear();
        hasLastModel = false;
        dirty = true;
    }

    AIUsageRecords &mutableEvents()
    {
        if (events.use_count() > 1)
            events = std::make_shared<AIUsageRecords>(*events);
        return *events;
    }

    void countModel(quint16 idx)
    {
        for (auto &[m, n] : modelCounts)
            if (m == idx) {
                ++n;
                return;
            }
        modelCounts.emplace_back(idx, 1);
    }
};

// What the parsers read of each kind of record, and where the record keeps it.
namespace claude {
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

bool isString(const Record &r, int slot)
{
    return r.has(slot, Kind::string);
}

std::string_view text(const Record &r, int slot)
{
    return isString(r, slot) ? std::string_view(r[slot].text) : std::string_view();
}

std::optional<qint64> date(const Record &r, int slot)
{
    if (!isString(r, slot))
        return std::nullopt;
    return LogText::parseTimestamp(r[slot].text);
}

QString qstr(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A Gemini CLI message's prompt text: a string, or the "text" strings of an array of objects
// joined by spaces; anything else is empty.
QString geminiText(const Record &r)
{
    const RecordScan::Slot &c = r[gemini::content];
    if (c.kind == Kind::string || (c.kind == Kind::array && c.allObjects))
        return c.shown.result();
    return QString();
}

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

    void element(const Record &r) override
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

    std::optional<qint64> first;
    std::optional<qint64> last;
    std::optional<QString> firstPrompt;
    std::optional<QString> lastPrompt;
    std::vector<Reply> replies; // in the order their ids first appeared
    std::unordered_map<std::string, size_t> index;
};

struct Candidate
{
    std::string path;
    AgentTool tool;
    bool wholeJson;
    FileStamp stamp;
};

bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What one reading thread works with: its buffer, scanner, records and gathered records. Made
// once per thread, so reading a file allocates nothing however long its lines.
struct Reader
{
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    RecordScan::Scanner scanner;
    Record record;
    GeminiBatch batch;
    AIUsageRecords scratch;
};

} // namespace

struct ClaudeCodeLog::Impl
{
    Options options;
    FileSource *files = nullptr;
    ModelTable models;
    TextPool texts;
    QList<QString> paths;
    QHash<QString, quint32> pathIndex;
    std::unordered_map<std::string, std::unique_ptr<FileState>> states;
    QHash<QString, AISessionMeta> sessions;
    Stats lastStats;
    std::atomic<qint64> bytesRead {0};
    // Kept across scans for the common one-thread case, so a small rescan allocates nothing.
    std::unique_ptr<Reader> mainReader;

    qint64 now() const { return options.nowMs ? options.nowMs() : QDateTime::currentMSecsSinceEpoch(); }
    QString root() const { return options.root ? *options.root : QDir::homePath(); }

    std::vector<Candidate> candidates(qint64 cutoffMs);
    void readFile(FileState &state, const Candidate &c, Reader &reader);
    void readLines(FileState &state, ChunkedFile &file, Reader &reader);
    void readWholeJson(FileState &state, const Candidate &c, ChunkedFile &file, Reader &reader);
    void applyClaude(const Record &r, FileState &s);
    void applyCodex(const Record &r, FileState &s);
    void applyGemini(const Record &r, FileState &s, GeminiBatch &batch);
    void applyBatch(GeminiBatch &batch, FileState &s);
    quint16 modelIndex(FileState &s, std::string_view model);
    void finishFile(FileState &s);
    void publish(FileState &s, qint64 cutoffMs);
    quint32 indexFor(const std::string &path);
};

namespace {

QString projectRootIn(FileSource &files, const QString &chatPath)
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

} // namespace

ClaudeCodeLog::ClaudeCodeLog()
    : ClaudeCodeLog(Options {})
{ }

ClaudeCodeLog::ClaudeCodeLog(Options options)
    : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->files = d->options.files ? d->options.files : &FileSource::system();
}

ClaudeCodeLog::~ClaudeCodeLog() = default;

QString ClaudeCodeLog::geminiProjectRoot(const QString &chatPath)
{
    return projectRootIn(FileSource::system(), chatPath);
}

std::vector<Candidate> ClaudeCodeLog::Impl::candidates(qint64 cutoffMs)
{
    std::vector<Candidate> out;
    const std::string base = root().toStdString();
    const qint64 cutoffNs = cutoffMs * 1000000;
    auto consider = [&](const std::string &path, AgentTool tool, bool wholeJson) {
        const auto stamp = files->stat(path);
        if (!stamp || stamp->modifiedNs < cutoffNs)
            return;
        out.push_back({path, tool, wholeJson, *stamp});
    };

    // Claude Code: one level below each project folder.
    const std::string projects = base + "/.claude/projects";
    files->list(projects, [&](std::string_view project, bool) {
        const std::string dir = projects + '/' + std::string(project);
        files->list(dir, [&](std::string_view name, bool) {
            if (endsWith(name, ".jsonl"))
                consider(dir + '/' + std::string(name), AgentTool::claudeCode, false);
        });
    });

    FileTree::walk(*files, base + "/.codex/sessions", [&](const std::string &path, std::string_view name) {
        if (endsWith(name, ".jsonl"))
            consider(path, AgentTool::codex, false);
    });

    for (const char *tmp : {"/.gemini/tmp", "/.cache/.gemini/tmp"}) {
        const std::string tmpRoot = base + tmp;
        files->list(tmpRoot, [&](std::string_view hash, bool) {
            FileTree::walk(*files, tmpRoot + '/' + std::string(hash) + "/chats",
                [&](const std::string &path, std::string_view name) {
                    if (name.find(".tmp-") != std::string_view::npos
                        || name.find(".unreadable-") != std::string_view::npos)
                        return;
                    if (endsWith(name, ".jsonl"))
                        consider(path, AgentTool::gemini, false);
                    else if (endsWith(name, ".json"))
                        consider(path, AgentTool::gemini, true);
                });
        });
    }

    // One file reached by two roads (a linked folder, a hard link) is read once.
    std::set<std::pair<quint64, quint64>> seenInodes;
    std::vector<Candidate> unique;
    unique.reserve(out.size());
    for (auto &c : out)
        if (seenInodes.insert({c.stamp.device, c.stamp.inode}).second)
            unique.push_back(std::move(c));
    return unique;
}

quint32 ClaudeCodeLog::Impl::indexFor(const std::string &path)
{
    const QString p = QString::fromStdString(path);
    const auto it = pathIndex.constFind(p);
    if (it != pathIndex.constEnd())
        return *it;
    const auto idx = quint32(paths.size());
    paths.append(p);
    pathIndex.insert(p, idx);
    return idx;
}

quint16 ClaudeCodeLog::Impl::modelIndex(FileState &s, std::string_view model)
{
    if (s.hasLastModel && s.lastModel == model)
        return s.lastModelIdx;
    s.lastModel.assign(model);
    s.lastModelIdx = models.intern(model);
    s.hasLastModel = true;
    return s.lastModelIdx;
}

AILogSnapshotPtr ClaudeCodeLog::scan()
{
    auto &I = *d;
    I.bytesRead = 0;
    const qint64 cutoff = I.now() - kWindowSeconds * 1000;
    std::vector<Candidate> cands = I.candidates(cutoff);

    struct Work
    {
        FileState *state;
        const Candidate *cand;
        qint64 pending;
    };
    std::vector<Work> work;
    std::set<std::string> live;
    for (const Candidate &c : cands) {
        live.insert(c.path);
        auto &slot = I.states[c.path];
        if (!slot) {
            slot = std::make_unique<FileState>();
            slot->path = c.path;
            slot->tool = c.tool;
            slot->wholeJson = c.wholeJson;
            slot->index = I.indexFor(c.path);
            slot->device = c.stamp.device;
            slot->inode = c.stamp.inode;
        }
        FileState &s = *slot;
        const auto size = quint64(c.stamp.size);
        // A truncated file, or another file in its place, is read again from the beginning.
        if (size < s.offset || s.device != c.stamp.device || s.inode != c.stamp.inode) {
            s.resetContent();
            s.meta = AISessionMeta();
            s.device = c.stamp.device;
            s.inode = c.stamp.inode;
        }
        const qint64 modifiedMs = c.stamp.modifiedNs / 1000000;
        if (s.meta.sessionId.isEmpty()) {
            s.meta.sessionId = I.paths.at(int(s.index));
            s.meta.tool = c.tool;
        }
        if (s.meta.fileModifiedMs != modifiedMs || s.meta.filePath.isEmpty()) {
            s.meta.fileModifiedMs = modifiedMs;
            s.meta.filePath = s.meta.sessionId;
            s.dirty = true;
        }
        if (c.tool == AgentTool::gemini && s.meta.cwd.isEmpty()) {
            s.meta.cwd = projectRootIn(*I.files, s.meta.filePath);
            s.dirty = true;
        }
        const bool needs
            = c.wholeJson ? (!s.jsonModifiedNs || *s.jsonModifiedNs != c.stamp.modifiedNs) : size > s.offset;
        if (needs)
            work.push_back({&s, &c, c.wholeJson ? qint64(size) : qint64(size - s.offset)});
    }

    qint64 pendingBytes = 0;
    for (const auto &w : work)
        pendingBytes += w.pending;
    // By default a scan goes parallel only when there is much to read; a set count always does.
    int threads = I.options.threads;
    if (threads <= 0) {
        threads = std::min(8, WorkerPool::cores());
        if (pendingBytes < kParallelThreshold)
            threads = 1;
    }
    threads = std::max(1, std::min<int>(threads, int(work.size())));
    // Largest first, so one big file does not start last.
    std::sort(work.begin(), work.end(), [](const Work &a, const Work &b) { return a.pending > b.pending; });

    if (!I.mainReader)
        I.mainReader = std::make_unique<Reader>();
    std::vector<std::unique_ptr<Reader>> readers(static_cast<size_t>(threads));
    WorkerPool::run(threads, work.size(), [&](size_t i, int worker) {
        auto &own = readers[size_t(worker)];
        if (!own && worker > 0)
            own = std::make_unique<Reader>();
        I.readFile(*work[i].state, *work[i].cand, worker == 0 ? *I.mainReader : *own);
    });
    readers.clear();

    for (auto it = I.states.begin(); it != I.states.end();) {
        if (!live.count(it->first)) {
            I.sessions.remove(it->second->meta.sessionId);
            it = I.states.erase(it);
        } else {
            ++it;
        }
    }

    auto snap = std::make_shared<AILogSnapshot>();
    qint64 retained = 0;
    qint64 records = 0;
    for (auto &[path, s] : I.states) {
        I.publish(*s, cutoff);
        if (s->dirty) {
            I.finishFile(*s);
            I.sessions.insert(s->meta.sessionId, s->meta);
            s->dirty = false;
        }
        if (s->published && !s->published->empty())
            snap->chunks.push_back(s->published);
        retained += qint64(s->events->heapBytes()) + qint64(s->seen.bytes()) + qint64(s->carry.capacity())
            + qint64(s->geminiEvents.size() * (sizeof(AIUsageEvent) + 64));
        if (s->published && s->published.get() != s->events.get())
            retained += qint64(s->published->heapBytes());
        records += s->published ? qint64(s->published->size()) : 0;
    }
    snap->paths = I.paths;
    snap->models = I.models.names();
    snap->sessions = I.sessions;
    snap->scannedAt = QDateTime::fromMSecsSinceEpoch(I.now());
    I.lastStats = {I.bytesRead.load(), int(work.size()), int(cands.size()), retained, records};
    // A big read leaves buffers and growth room freed in the readers' pools.
    if (pendingBytes >= kParallelThreshold)
        HeapRelease::releaseFreeMemory();
    return snap;
}

ClaudeCodeLog::Stats ClaudeCodeLog::stats() const
{
    return d->lastStats;
}

void ClaudeCodeLog::Impl::publish(FileState &s, qint64 cutoffMs)
{
    if (s.tool == AgentTool::gemini) {
        bool stale = !s.published || s.dirty;
        if (!stale)
            for (const auto &e : *s.published)
                if (e.timestampMs < cutoffMs) {
                    stale = true;
                    break;
                }
        if (!stale)
            return;
        std::vector<AIUsageEvent> v;
        v.reserve(s.geminiEvents.size());
        for (const auto &[id, e] : s.geminiEvents)
            if (e.timestampMs >= cutoffMs)
                v.push_back(e);
        std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.timestampMs < b.timestampMs; });
        s.published = std::make_shared<const AIUsageRecords>(v);
        return;
    }
    // Line logs: records older than the window are dropped for good.
    bool old = false;
    for (size_t i = 0; i < s.events->size() && !old; ++i)
        old = s.events->timestampAt(i) < cutoffMs;
    if (old)
        s.mutableEvents().retain([cutoffMs](const AIUsageEvent &e) { return e.timestampMs >= cutoffMs; });
    s.published = s.events;
}

void ClaudeCodeLog::Impl::finishFile(FileState &s)
{
    s.meta.modelCounts.clear();
    for (const auto &[idx, n] : s.modelCounts)
        s.meta.modelCounts.insert(models.name(idx), n);
}

void ClaudeCodeLog::Impl::readFile(FileState &s, const Candidate &c, Reader &reader)
{
    s.dirty = true;
    const auto file = files->open(c.path);
    // Not the file that was listed (replaced since): read at the next scan.
    if (!file || file->stamp().device != c.stamp.device || file->stamp().inode != c.stamp.inode)
        return;
    if (c.wholeJson) {
        readWholeJson(s, c, *file, reader);
        return;
    }
    // New records gather in the reader's scratch, then join the file's in one block of the
    // exact size: growing each file's array would leave its outgrown blocks behind.
    reader.scratch.clear();
    s.fresh = &reader.scratch;
    readLines(s, *file, reader);
    s.fresh = nullptr;
    s.seen.commit();
    if (!reader.scratch.empty()) {
        auto joined = std::make_shared<AIUsageRecords>();
        joined->reserve(s.events->size() + reader.scratch.size());
        joined->append(*s.events);
        joined->append(reader.scratch);
        s.events = std::move(joined);
    }
}

void ClaudeCodeLog::Impl::readLines(FileState &s, ChunkedFile &file, Reader &reader)
{
    RecordScan::Scanner &scanner = reader.scanner;
    const Schema &schema = s.tool == AgentTool::claudeCode ? claude::kLineSchema
        : s.tool == AgentTool::codex                       ? codex::kLineSchema
                                                           : gemini::kLineSchema;
    char *const buffer = reader.buffer.get();
    quint64 pos = s.offset;
    quint64 chunkStart = pos;
    // The line being read: begun in the carry (an unfinished line of the last read) or at
    // lineStart in the file.
    bool inLine = false;
    bool lineInCarry = false;
    quint64 lineStart = pos;
    auto begin = [&] {
        reader.batch.clear();
        scanner.begin(schema, reader.record, &reader.batch);
        inLine = true;
    };
    if (!s.carry.empty()) {
        begin();
        scanner.feed(s.carry.data(), s.carry.size());
        lineInCarry = true;
    }
    for (;;) {
        const qint64 n = file.readAt(buffer, kChunkBytes, pos);
        if (n <= 0)
            break;
        chunkStart = pos;
        pos += quint64(n);
        bytesRead += n;
        const char *cur = buffer;
        const char *end = buffer + n;
        while (cur < end) {
            const auto *nl = static_cast<const char *>(std::memchr(cur, '\n', size_t(end - cur)));
            const char *stop = nl ? nl : end;
            if (s.discarding) {
                // The rest of a line dropped as too long is never read.
                if (!nl)
                    break;
                s.discarding = false;
            } else {
                if (!inLine)
                    begin();
                if (!scanner.failed())
                    scanner.feed(cur, size_t(stop - cur));
                if (!nl)
                    break;
                if (scanner.finish()) {
                    switch (s.tool) {
                    case AgentTool::claudeCode:
                        applyClaude(reader.record, s);
                        break;
                    case AgentTool::codex:
                        applyCodex(reader.record, s);
                        break;
                    case AgentTool::gemini:
                        applyGemini(reader.record, s, reader.batch);
                        break;
                    }
                }
                inLine = false;
                lineInCarry = false;
            }
            cur = nl + 1;
            lineStart = chunkStart + quint64(cur - buffer);
        }
    }
    s.offset = pos;
    if (!inLine) {
        s.carry.clear();
        if (s.carry.capacity() > 4096)
            s.carry.shrink_to_fit();
        return;
    }
    // An unfinished line at the end of the file waits in the carry for its line feed, unless it
    // is already too long: then it is dropped, with the rest of it when that arrives.
    const quint64 tail = pos - lineStart;
    const quint64 total = tail + (lineInCarry ? s.carry.size() : 0);
    if (total > quint64(kCarryLimit)) {
        s.carry.clear();
        s.carry.shrink_to_fit();
        s.discarding = true;
        return;
    }
    if (!lineInCarry)
        s.carry.clear();
    const size_t had = s.carry.size();
    s.carry.resize(had + size_t(tail));
    if (lineStart >= chunkStart) {
        std::memcpy(s.carry.data() + had, buffer + (lineStart - chunkStart), size_t(tail));
        return;
    }
    // Begun in an earlier piece of this read: taken from the file again.
    size_t have = 0;
    while (have < tail) {
        const qint64 n = file.readAt(s.carry.data() + had + have, size_t(tail) - have, lineStart + have);
        if (n <= 0)
            break;
        have += size_t(n);
    }
    s.carry.resize(had + have);
}

void ClaudeCodeLog::Impl::applyClaude(const Record &r, FileState &s)
{
    const std::string_view kind = text(r, claude::type);
    if (const std::string_view cwd = text(r, claude::cwd); !cwd.empty() && cwd != s.lastCwd) {
        s.lastCwd.assign(cwd);
        s.meta.cwd = texts.intern(cwd);
    }
    if (const std::string_view br = text(r, claude::branch); !br.empty() && br != "HEAD" && br != s.lastBranch) {
        s.lastBranch.assign(br);
        s.meta.branch = texts.intern(br);
    }
    const auto ts = date(r, claude::timestamp);
    if (ts)
        s.meta.note(*ts);

    if (kind == "assistant") {
        if (!r.has(claude::message, Kind::object) || !r.has(claude::usage, Kind::object))
            return;
        const RecordScan::StringHash id
            = isString(r, claude::messageId) ? r[claude::messageId].hash : RecordScan::StringHash();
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
        e.model = modelIndex(s, model);
        e.tool = AgentTool::claudeCode;
        e.input = r[claude::input].count;
        e.output = r[claude::output].count;
        e.cacheRead = r[claude::cacheRead].count;
        e.cacheWrite = r[claude::cacheWrite].count;
        s.fresh->push_back(e);
        s.meta.messages += 1;
        if (!model.empty())
            s.countModel(e.model);
        return;
    }
    if (kind == "user") {
        if (!r.has(claude::message, Kind::object) || !isString(r, claude::content))
            return;
        const QString prompt = r[claude::content].shown.result();
        if (prompt.isEmpty() || prompt.startsWith(QLatin1Char('<')) || prompt.startsWith(QLatin1String("[Image")))
            return;
        if (!s.meta.firstPrompt)
            s.meta.firstPrompt = prompt;
        s.meta.lastPrompt = prompt;
        return;
    }
    if (kind == "custom-title" || kind == "ai-title") {
        // The first of these keys that holds a string, even an empty one, else a short string value.
        QString title;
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

void ClaudeCodeLog::Impl::applyCodex(const Record &r, FileState &s)
{
    const auto ts = date(r, codex::timestamp);
    if (ts)
        s.meta.note(*ts);
    const std::string_view kind = text(r, codex::type);
    if (!r.has(codex::payload, Kind::object))
        return;
    if (kind == "session_meta") {
        if (isString(r, codex::cwd))
            s.meta.cwd = texts.intern(r[codex::cwd].text);
        if (r.has(codex::git, Kind::object) && isString(r, codex::branch))
            s.meta.branch = texts.intern(r[codex::branch].text);
        return;
    }
    if (kind != "event_msg" || text(r, codex::payloadType) != "token_count")
        return;
    if (!r.has(codex::info, Kind::object) || !r.has(codex::totals, Kind::object))
        return;
    const std::array<qint64, 3> current = {r[codex::input].count, r[codex::output].count, r[codex::cached].count};
    const std::array<qint64, 3> last = s.codexLastTotal.value_or(std::array<qint64, 3> {0, 0, 0});
    const qint64 dIn = std::max<qint64>(0, current[0] - last[0]);
    const qint64 dOut = std::max<qint64>(0, current[1] - last[1]);
    const qint64 dCached = std::max<qint64>(0, current[2] - last[2]);
    s.codexLastTotal = current;
    if ((dIn == 0 && dOut == 0 && dCached == 0) || !ts)
        return;
    std::string_view model = "codex";
    if (isString(r, codex::infoModel))
        model = r[codex::infoModel].text;
    else if (isString(r, codex::payloadModel))
        model = r[codex::payloadModel].text;
    AIUsageEvent e;
    e.timestampMs = *ts;
    e.session = s.index;
    e.model = modelIndex(s, model);
    e.tool = AgentTool::codex;
    e.input = std::max<qint64>(0, dIn - dCached);
    e.output = dOut;
    e.cacheRead = dCached;
    s.fresh->push_back(e);
    s.meta.messages += 1;
    s.countModel(e.model);
}

void ClaudeCodeLog::Impl::applyGemini(const Record &r, FileState &s, GeminiBatch &batch)
{
    if (r.has(gemini::set, Kind::object)) {
        // An update of the chat: its messages (all objects, or none), then its summary.
        if (r.has(gemini::setMessages, Kind::array) && r[gemini::setMessages].allObjects)
            applyBatch(batch, s);
        if (isString(r, gemini::setSummary) && !r[gemini::setSummary].shown.isEmpty())
            s.meta.title = r[gemini::setSummary].shown.result();
        return;
    }
    if (r[gemini::rewindTo].kind != Kind::absent)
        return;
    const bool hasType = r[gemini::type].kind != Kind::absent;
    const bool hasSession = r[gemini::sessionId].kind != Kind::absent;
    if (hasType || !hasSession) {
        batch.clear();
        batch.element(r);
        applyBatch(batch, s);
        return;
    }
    if (const auto start = date(r, gemini::startTime))
        s.meta.note(*start);
    if (text(r, gemini::kind) == "subagent" && !s.meta.title)
        s.meta.title = QStringLiteral("Subagent");
}

void ClaudeCodeLog::Impl::applyBatch(GeminiBatch &batch, FileState &s)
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
        reply.event.model = modelIndex(s, reply.model);
        // A reply seen before keeps its count; a new one counts once, under its first model.
        if (s.geminiEvents.insert_or_assign(reply.id, reply.event).second) {
            s.meta.messages += 1;
            s.countModel(modelIndex(s, reply.firstModel));
        }
    }
}

void ClaudeCodeLog::Impl::readWholeJson(FileState &s, const Candidate &c, ChunkedFile &file, Reader &reader)
{
    if (file.stamp().size > kMaxWholeJsonBytes)
        return;
    RecordScan::Scanner &scanner = reader.scanner;
    reader.batch.clear();
    scanner.begin(gemini::kChatSchema, reader.record, &reader.batch);
    char *const buffer = reader.buffer.get();
    quint64 pos = 0;
    for (;;) {
        const qint64 n = file.readAt(buffer, kChunkBytes, pos);
        if (n < 0)
            return; // tried again at the next scan
        if (n == 0)
            break;
        pos += quint64(n);
        bytesRead += n;
        if (pos > quint64(kMaxWholeJsonBytes))
            return; // grew past the limit while read
        scanner.feed(buffer, size_t(n));
        if (scanner.failed())
            return;
    }
    if (!scanner.finish())
        return; // tried again at the next scan
    const Record &r = reader.record;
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
        applyBatch(reader.batch, s);
    s.jsonModifiedNs = c.stamp.modifiedNs;
    s.offset = quint64(c.stamp.size);
}
