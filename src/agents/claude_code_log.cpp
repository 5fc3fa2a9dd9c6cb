#include "agents/claude_code_log.h"

#include "agents/claude_log_format.h"
#include "agents/codex_log_format.h"
#include "agents/gemini_log_format.h"
#include "agents/log_read_state.h"
#include "platform/files/file_source.h"
#include "platform/memory/heap_release.h"
#include "platform/worker/worker_pool.h"

#include <QDateTime>
#include <QDir>
#include <QHash>

#include <atomic>
#include <cstring>
#include <iterator>
#include <set>

namespace AgentLogRead {

// Each reading thread reads through one buffer of this size, whatever the length of the lines:
// a longer line streams through the scanner in pieces.
constexpr size_t kChunkBytes = 256u << 10;
constexpr qint64 kParallelThreshold = 32 << 20;
// A whole-JSON session larger than this is left unread: a long chat takes a few megabytes.
constexpr qint64 kMaxWholeJsonBytes = 64 << 20;

struct Candidate
{
    std::string path;
    AgentTool tool;
    bool wholeJson;
    FileStamp stamp;
};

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

// A file with something to read, and how many bytes.
struct ReadWork
{
    ClaudeCodeLog::FileState *state;
    const Candidate *cand;
    qint64 pending;
};

// Where a read of lines ended: the file position, and where its last piece and its last line began.
struct ReadEnd
{
    quint64 end;
    quint64 chunkStart;
    quint64 lineStart;
};

} // namespace AgentLogRead

using namespace AgentLogRead;

namespace {

bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// What the reader keeps between scans and what its reading threads share. Each record read goes
// to the log's parser for its format, which hands it on to that format's code.
struct ClaudeCodeLog::Impl
{
    Impl(ClaudeCodeLog &log, FileSource &source, NowMs clock, Options given)
        : q(log)
        , files(source)
        , nowMs(std::move(clock))
        , options(std::move(given))
    { }

    ClaudeCodeLog &q;
    FileSource &files;
    const NowMs nowMs;
    const Options options;
    LogPools pools;
    QList<QString> paths;
    QHash<QString, quint32> pathIndex;
    std::unordered_map<std::string, std::unique_ptr<FileState>> states;
    QHash<QString, AISessionMeta> sessions;
    Stats lastStats;
    std::atomic<qint64> bytesRead {0};
    // Kept across scans for the common one-thread case, so a small rescan allocates nothing.
    std::unique_ptr<Reader> mainReader;

    QString root() const { return options.root ? *options.root : QDir::homePath(); }

    std::vector<Candidate> candidates(qint64 cutoffMs);
    FileState &stateFor(const Candidate &c);
    void readAll(std::vector<ReadWork> &work, qint64 pendingBytes);
    void forgetGone(const std::set<std::string> &live);
    AILogSnapshotPtr snapshot(qint64 cutoff, int filesRead, int candidateCount);
    void readFile(FileState &state, const Candidate &c, Reader &reader);
    void readLines(FileState &state, ChunkedFile &file, Reader &reader);
    void readChat(FileState &state, const Candidate &c, ChunkedFile &file, Reader &reader);
    void applyRecord(Reader &reader, FileState &s);
    void keepCarry(FileState &s, ChunkedFile &file, const char *buffer, ReadEnd at, bool inLine, bool lineInCarry);
    void finishFile(FileState &s);
    void publish(FileState &s, qint64 cutoffMs);
    quint32 indexFor(const std::string &path);
};

ClaudeCodeLog::ClaudeCodeLog(FileSource &files, NowMs nowMs)
    : ClaudeCodeLog(files, std::move(nowMs), Options {})
{ }

ClaudeCodeLog::ClaudeCodeLog(FileSource &files, NowMs nowMs, Options options)
    : d(std::make_unique<Impl>(*this, files, std::move(nowMs), std::move(options)))
{
    Q_ASSERT(d->nowMs);
}

ClaudeCodeLog::~ClaudeCodeLog() = default;

std::vector<Candidate> ClaudeCodeLog::Impl::candidates(qint64 cutoffMs)
{
    std::vector<Candidate> out;
    const std::string base = root().toStdString();
    const qint64 cutoffNs = cutoffMs * 1000000;
    auto consider = [&](const std::string &path, AgentTool tool, bool wholeJson) {
        const auto stamp = files.stat(path);
        if (!stamp || stamp->modifiedNs < cutoffNs)
            return;
        out.push_back({path, tool, wholeJson, *stamp});
    };

    // Claude Code: one level below each project folder.
    const std::string projects = base + "/.claude/projects";
    files.list(projects, [&](std::string_view project, bool) {
        const std::string dir = projects + '/' + std::string(project);
        files.list(dir, [&](std::string_view name, bool) {
            if (endsWith(name, ".jsonl"))
                consider(dir + '/' + std::string(name), AgentTool::claudeCode, false);
        });
    });

    FileTree::walk(files, base + "/.codex/sessions", [&](const std::string &path, std::string_view name) {
        if (endsWith(name, ".jsonl"))
            consider(path, AgentTool::codex, false);
    });

    for (const char *tmp : {"/.gemini/tmp", "/.cache/.gemini/tmp"}) {
        const std::string tmpRoot = base + tmp;
        files.list(tmpRoot, [&](std::string_view hash, bool) {
            FileTree::walk(files, tmpRoot + '/' + std::string(hash) + "/chats",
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

AILogSnapshotPtr ClaudeCodeLog::scan()
{
    auto &I = *d;
    I.bytesRead = 0;
    const qint64 cutoff = I.nowMs() - kWindowSeconds * 1000;
    std::vector<Candidate> cands = I.candidates(cutoff);

    std::vector<ReadWork> work;
    std::set<std::string> live;
    for (const Candidate &c : cands) {
        live.insert(c.path);
        FileState &s = I.stateFor(c);
        const auto size = quint64(c.stamp.size);
        const bool needs
            = c.wholeJson ? (!s.jsonModifiedNs || *s.jsonModifiedNs != c.stamp.modifiedNs) : size > s.offset;
        if (needs)
            work.push_back({&s, &c, c.wholeJson ? qint64(size) : qint64(size - s.offset)});
    }

    qint64 pendingBytes = 0;
    for (const auto &w : work)
        pendingBytes += w.pending;
    I.readAll(work, pendingBytes);
    I.forgetGone(live);
    AILogSnapshotPtr snap = I.snapshot(cutoff, int(work.size()), int(cands.size()));
    // A big read leaves buffers and growth room freed in the readers' pools.
    if (pendingBytes >= kParallelThreshold)
        HeapRelease::releaseFreeMemory();
    return snap;
}

// The kept state of a file in the window, made at its first sight and started again when the
// file was truncated or replaced; its session's summary follows the file's stamp.
ClaudeCodeLog::FileState &ClaudeCodeLog::Impl::stateFor(const Candidate &c)
{
    auto &slot = states[c.path];
    if (!slot) {
        slot = std::make_unique<FileState>();
        slot->path = c.path;
        slot->tool = c.tool;
        slot->wholeJson = c.wholeJson;
        slot->index = indexFor(c.path);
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
        s.meta.sessionId = paths.at(int(s.index));
        s.meta.tool = c.tool;
    }
    if (s.meta.fileModifiedMs != modifiedMs || s.meta.filePath.isEmpty()) {
        s.meta.fileModifiedMs = modifiedMs;
        s.meta.filePath = s.meta.sessionId;
        s.dirty = true;
    }
    if (c.tool == AgentTool::gemini && s.meta.cwd.isEmpty()) {
        s.meta.cwd = GeminiLogFormat::projectRoot(files, s.meta.filePath);
        s.dirty = true;
    }
    return s;
}

void ClaudeCodeLog::Impl::readAll(std::vector<ReadWork> &work, qint64 pendingBytes)
{
    // By default a scan goes parallel only when there is much to read; a set count always does.
    int threads = options.threads;
    if (threads <= 0) {
        threads = std::min(8, WorkerPool::cores());
        if (pendingBytes < kParallelThreshold)
            threads = 1;
    }
    threads = std::max(1, std::min<int>(threads, int(work.size())));
    // Largest first, so one big file does not start last.
    std::sort(work.begin(), work.end(), [](const ReadWork &a, const ReadWork &b) { return a.pending > b.pending; });

    if (!mainReader)
        mainReader = std::make_unique<Reader>();
    std::vector<std::unique_ptr<Reader>> readers(static_cast<size_t>(threads));
    WorkerPool::run(threads, work.size(), [&](size_t i, int worker) {
        auto &own = readers[size_t(worker)];
        if (!own && worker > 0)
            own = std::make_unique<Reader>();
        readFile(*work[i].state, *work[i].cand, worker == 0 ? *mainReader : *own);
    });
    readers.clear();
}

// Files that left the window or vanished are forgotten with their sessions.
void ClaudeCodeLog::Impl::forgetGone(const std::set<std::string> &live)
{
    for (auto it = states.begin(); it != states.end();) {
        if (!live.count(it->first)) {
            sessions.remove(it->second->meta.sessionId);
            it = states.erase(it);
        } else {
            ++it;
        }
    }
}

AILogSnapshotPtr ClaudeCodeLog::Impl::snapshot(qint64 cutoff, int filesRead, int candidateCount)
{
    auto snap = std::make_shared<AILogSnapshot>();
    qint64 retained = 0;
    qint64 records = 0;
    for (auto &[path, s] : states) {
        publish(*s, cutoff);
        if (s->dirty) {
            finishFile(*s);
            sessions.insert(s->meta.sessionId, s->meta);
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
    snap->paths = paths;
    snap->models = pools.models.names();
    snap->sessions = sessions;
    snap->scannedAt = QDateTime::fromMSecsSinceEpoch(nowMs());
    lastStats = {bytesRead.load(), filesRead, candidateCount, retained, records};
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
        s.meta.modelCounts.insert(pools.models.name(idx), n);
}

void ClaudeCodeLog::Impl::readFile(FileState &s, const Candidate &c, Reader &reader)
{
    s.dirty = true;
    const auto file = files.open(c.path);
    // Not the file that was listed (replaced since): read at the next scan.
    if (!file || file->stamp().device != c.stamp.device || file->stamp().inode != c.stamp.inode)
        return;
    if (c.wholeJson) {
        readChat(s, c, *file, reader);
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
    const Schema &schema = s.tool == AgentTool::claudeCode ? ClaudeLogFormat::lineSchema()
        : s.tool == AgentTool::codex                       ? CodexLogFormat::lineSchema()
                                                           : GeminiLogFormat::lineSchema();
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
                if (scanner.finish())
                    applyRecord(reader, s);
                inLine = false;
                lineInCarry = false;
            }
            cur = nl + 1;
            lineStart = chunkStart + quint64(cur - buffer);
        }
    }
    s.offset = pos;
    keepCarry(s, file, buffer, {pos, chunkStart, lineStart}, inLine, lineInCarry);
}

void ClaudeCodeLog::Impl::applyRecord(Reader &reader, FileState &s)
{
    switch (s.tool) {
    case AgentTool::claudeCode:
        q.parseClaude(reader.record, s);
        break;
    case AgentTool::codex:
        q.parseCodex(reader.record, s);
        break;
    case AgentTool::gemini:
        q.parseGemini(reader.record, s, reader.batch);
        break;
    }
}

// After a read: what is left of a line the file does not finish yet.
void ClaudeCodeLog::Impl::keepCarry(
    FileState &s, ChunkedFile &file, const char *buffer, ReadEnd at, bool inLine, bool lineInCarry)
{
    if (!inLine) {
        s.carry.clear();
        if (s.carry.capacity() > 4096)
            s.carry.shrink_to_fit();
        return;
    }
    // An unfinished line at the end of the file waits in the carry for its line feed, unless it
    // is already too long: then it is dropped, with the rest of it when that arrives.
    const quint64 tail = at.end - at.lineStart;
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
    if (at.lineStart >= at.chunkStart) {
        std::memcpy(s.carry.data() + had, buffer + (at.lineStart - at.chunkStart), size_t(tail));
        return;
    }
    // Begun in an earlier piece of this read: taken from the file again.
    size_t have = 0;
    while (have < tail) {
        const qint64 n = file.readAt(s.carry.data() + had + have, size_t(tail) - have, at.lineStart + have);
        if (n <= 0)
            break;
        have += size_t(n);
    }
    s.carry.resize(had + have);
}

// A whole-JSON chat, read again in full whenever its modification time changed.
void ClaudeCodeLog::Impl::readChat(FileState &s, const Candidate &c, ChunkedFile &file, Reader &reader)
{
    if (file.stamp().size > kMaxWholeJsonBytes)
        return;
    RecordScan::Scanner &scanner = reader.scanner;
    reader.batch.clear();
    scanner.begin(GeminiLogFormat::chatSchema(), reader.record, &reader.batch);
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
    GeminiLogFormat::applyChat(reader.record, s, reader.batch, pools);
    s.jsonModifiedNs = c.stamp.modifiedNs;
    s.offset = quint64(c.stamp.size);
}

void ClaudeCodeLog::parseClaude(const Record &record, FileState &state)
{
    ClaudeLogFormat::parse(record, state, d->pools);
}

void ClaudeCodeLog::parseCodex(const Record &record, FileState &state)
{
    CodexLogFormat::parse(record, state, d->pools);
}

void ClaudeCodeLog::parseGemini(const Record &record, FileState &state, GeminiBatch &batch)
{
    switch (GeminiLogFormat::lineKind(record)) {
    case GeminiLogFormat::Line::update:
        GeminiLogFormat::applyUpdate(record, state, batch, d->pools);
        break;
    case GeminiLogFormat::Line::rewind:
        break; // earlier records stay
    case GeminiLogFormat::Line::message:
        geminiMessage(record, state, batch);
        break;
    case GeminiLogFormat::Line::header:
        GeminiLogFormat::applyHeader(record, state);
        break;
    }
}

void ClaudeCodeLog::geminiMessage(const Record &message, FileState &state, GeminiBatch &batch)
{
    // A batch of one.
    batch.clear();
    batch.element(message);
    GeminiLogFormat::applyBatch(batch, state, d->pools);
}

QString ClaudeCodeLog::geminiProjectRoot(FileSource &files, const QString &chatPath)
{
    return GeminiLogFormat::projectRoot(files, chatPath);
}
