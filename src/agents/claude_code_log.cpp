#include "agents/claude_code_log.h"

#include "agents/log_text.h"
#include "core/saturating.h"
#include "platform/files/whole_file.h"
#include "platform/memory/heap_release.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Small enough to stay in cache and cheap to fault in, per reading thread; a longer line is
// carried across reads.
constexpr size_t kChunkBytes = 256u << 10;
// A parser grown past this by a long line or a whole chat is let go after its file.
constexpr size_t kParserKeepBytes = 1u << 20;
constexpr qint64 kParallelThreshold = 32 << 20;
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

quint64 hashKey(std::string_view a, std::string_view b)
{
    // FNV-1a over both parts with the separator, then a final mix.
    quint64 h = 1469598103934665603ull;
    auto feed = [&h](std::string_view s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    feed(a);
    feed("|");
    feed(b);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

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

std::optional<std::string_view> str(const object &o, const char *key)
{
    std::string_view v;
    if (o[key].get_string().get(v) == simdjson::SUCCESS)
        return v;
    return std::nullopt;
}

std::optional<object> obj(const object &o, const char *key)
{
    object v;
    if (o[key].get_object().get(v) == simdjson::SUCCESS)
        return v;
    return std::nullopt;
}

// A token count: a JSON number with an integral value, else 0; a negative count is 0.
qint64 count(const object &o, const char *key)
{
    element e;
    if (o[key].get(e) != simdjson::SUCCESS)
        return 0;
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

// An array all of whose elements are objects; anything else counts as none.
std::optional<array> objectArray(const object &o, const char *key)
{
    array a;
    if (o[key].get_array().get(a) != simdjson::SUCCESS)
        return std::nullopt;
    for (element e : a)
        if (!e.is_object())
            return std::nullopt;
    return a;
}

std::optional<qint64> date(const object &o, const char *key)
{
    if (const auto s = str(o, key))
        return LogText::parseTimestamp(*s);
    return std::nullopt;
}

QString qstr(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Keys whose values are identifiers or bookkeeping, never a title.
bool isStructuralKey(std::string_view key)
{
    static const std::set<std::string_view> keys
        = {"type", "sessionId", "session_id", "uuid", "parentUuid", "leafUuid", "messageId", "requestId", "timestamp",
            "cwd", "gitBranch", "version", "userType", "isSidechain", "slug", "agentId"};
    return keys.count(key) > 0;
}

struct FileState
{
    std::string path;
    AgentTool tool = AgentTool::claudeCode;
    bool wholeJson = false;
    quint32 index = 0;
    dev_t dev = 0;
    ino_t ino = 0;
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

struct Candidate
{
    std::string path;
    AgentTool tool;
    bool wholeJson;
    struct stat st;
};

qint64 mtimeNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

template <typename F> void listDir(const std::string &dir, F &&f)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue; // hidden entries, "." and ".."
        f(std::string(e->d_name), e->d_type);
    }
    closedir(d);
}

bool endsWith(const std::string &s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Deep walk of a tree without following links to folders (no cycles).
template <typename F> void walkTree(const std::string &dir, F &&f, int depth = 0)
{
    if (depth > 32)
        return;
    listDir(dir, [&](const std::string &name, unsigned char type) {
        const std::string path = dir + '/' + name;
        bool isDir = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat st;
            isDir = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            walkTree(path, f, depth + 1);
        else
            f(path, name);
    });
}

} // namespace

struct ClaudeCodeLog::Impl
{
    Options options;
    ModelTable models;
    TextPool texts;
    QList<QString> paths;
    QHash<QString, quint32> pathIndex;
    std::unordered_map<std::string, std::unique_ptr<FileState>> files;
    QHash<QString, AISessionMeta> sessions;
    Stats lastStats;
    std::atomic<qint64> bytesRead {0};
    // Kept across scans for the common one-thread case, so a small rescan allocates nothing.
    simdjson::dom::parser sharedParser;
    std::unique_ptr<char[]> sharedBuffer;

    qint64 now() const { return options.nowMs ? options.nowMs() : QDateTime::currentMSecsSinceEpoch(); }
    QString root() const { return options.root ? *options.root : ClaudeCodeLog::defaultRoot(); }

    std::vector<Candidate> candidates(qint64 cutoffMs);
    void readFile(FileState &state, const Candidate &c, simdjson::dom::parser &parser, std::unique_ptr<char[]> &buffer,
        AIUsageRecords &scratch);
    void readLines(FileState &state, int fd, simdjson::dom::parser &parser, std::unique_ptr<char[]> &buffer);
    void readWholeJson(FileState &state, const Candidate &c, simdjson::dom::parser &parser);
    void handleLine(FileState &state, const char *data, size_t len, bool padded, simdjson::dom::parser &parser);
    void parseClaude(const object &o, FileState &s);
    void parseCodex(const object &o, FileState &s);
    void parseGemini(const object &o, FileState &s);
    void geminiMessage(const object &o, FileState &s);
    quint16 modelIndex(FileState &s, std::string_view model);
    void finishFile(FileState &s);
    void publish(FileState &s, qint64 cutoffMs);
    quint32 indexFor(const std::string &path);
};

namespace {

std::optional<QString> readProjectRoot(const QString &projectDir)
{
    // A path, one line: a longer file is no project root.
    constexpr qint64 kMaxBytes = 64 * 1024;
    const WholeFile::Read read = WholeFile::read(projectDir + QStringLiteral("/.project_root"), kMaxBytes);
    if (!read)
        return std::nullopt;
    const QString text = QString::fromUtf8(read.bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

ClaudeCodeLog::ClaudeCodeLog()
    : ClaudeCodeLog(Options {})
{ }

ClaudeCodeLog::ClaudeCodeLog(Options options)
    : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

ClaudeCodeLog::~ClaudeCodeLog() = default;

QString ClaudeCodeLog::defaultRoot()
{
    // Set means used, whatever the value; an empty path names the working folder.
    if (qEnvironmentVariableIsSet("PERCHKIT_AI_HOME")) {
        const QString root = qEnvironmentVariable("PERCHKIT_AI_HOME");
        return root.isEmpty() ? QDir::currentPath() : root;
    }
    return QDir::homePath();
}

QString ClaudeCodeLog::geminiProjectRoot(const QString &chatPath)
{
    QString folder = QFileInfo(chatPath).absolutePath();
    auto components = [](const QString &p) { return p.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() + 1; };
    while (QFileInfo(folder).fileName() != QLatin1String("chats") && components(folder) >= 3)
        folder = QFileInfo(folder).absolutePath();
    const QString project = QFileInfo(folder).absolutePath();
    if (const auto text = readProjectRoot(project))
        return *text;
    return QFileInfo(project).fileName();
}

std::vector<Candidate> ClaudeCodeLog::Impl::candidates(qint64 cutoffMs)
{
    std::vector<Candidate> out;
    const std::string base = root().toStdString();
    const qint64 cutoffNs = cutoffMs * 1000000;
    auto consider = [&](const std::string &path, AgentTool tool, bool wholeJson) {
        Candidate c {path, tool, wholeJson, {}};
        if (stat(path.c_str(), &c.st) != 0 || !S_ISREG(c.st.st_mode))
            return;
        if (mtimeNs(c.st) < cutoffNs)
            return;
        out.push_back(std::move(c));
    };

    const std::string projects = base + "/.claude/projects";
    listDir(projects, [&](const std::string &dirName, unsigned char) {
        const std::string dir = projects + '/' + dirName;
        listDir(dir, [&](const std::string &name, unsigned char) {
            if (endsWith(name, ".jsonl"))
                consider(dir + '/' + name, AgentTool::claudeCode, false);
        });
    });

    walkTree(base + "/.codex/sessions", [&](const std::string &path, const std::string &name) {
        if (endsWith(name, ".jsonl"))
            consider(path, AgentTool::codex, false);
    });

    for (const char *tmp : {"/.gemini/tmp", "/.cache/.gemini/tmp"}) {
        const std::string tmpRoot = base + tmp;
        listDir(tmpRoot, [&](const std::string &hash, unsigned char) {
            walkTree(tmpRoot + '/' + hash + "/chats", [&](const std::string &path, const std::string &name) {
                if (name.find(".tmp-") != std::string::npos || name.find(".unreadable-") != std::string::npos)
                    return;
                if (endsWith(name, ".jsonl"))
                    consider(path, AgentTool::gemini, false);
                else if (endsWith(name, ".json"))
                    consider(path, AgentTool::gemini, true);
            });
        });
    }

    // One file reached by two roads (a linked folder, a hard link) is read once.
    std::set<std::pair<dev_t, ino_t>> seenInodes;
    std::vector<Candidate> unique;
    unique.reserve(out.size());
    for (auto &c : out)
        if (seenInodes.insert({c.st.st_dev, c.st.st_ino}).second)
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
        auto &slot = I.files[c.path];
        if (!slot) {
            slot = std::make_unique<FileState>();
            slot->path = c.path;
            slot->tool = c.tool;
            slot->wholeJson = c.wholeJson;
            slot->index = I.indexFor(c.path);
            slot->dev = c.st.st_dev;
            slot->ino = c.st.st_ino;
        }
        FileState &s = *slot;
        const auto size = quint64(c.st.st_size);
        // A truncated file, or another file in its place, is read again from the beginning.
        if (size < s.offset || s.dev != c.st.st_dev || s.ino != c.st.st_ino) {
            s.resetContent();
            s.meta = AISessionMeta();
            s.dev = c.st.st_dev;
            s.ino = c.st.st_ino;
        }
        const qint64 modifiedMs = mtimeNs(c.st) / 1000000;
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
            s.meta.cwd = ClaudeCodeLog::geminiProjectRoot(s.meta.filePath);
            s.dirty = true;
        }
        const bool needs = c.wholeJson ? (!s.jsonModifiedNs || *s.jsonModifiedNs != mtimeNs(c.st)) : size > s.offset;
        if (needs)
            work.push_back({&s, &c, c.wholeJson ? qint64(size) : qint64(size - s.offset)});
    }

    qint64 pendingBytes = 0;
    for (const auto &w : work)
        pendingBytes += w.pending;
    // By default a scan goes parallel only when there is much to read; a set count always does.
    int threads = I.options.threads;
    if (threads <= 0) {
        threads = std::min(8, int(std::max(1u, std::thread::hardware_concurrency())));
        if (pendingBytes < kParallelThreshold)
            threads = 1;
    }
    threads = std::min<int>(threads, int(work.size()));
    // Largest first, so one big file does not start last.
    std::sort(work.begin(), work.end(), [](const Work &a, const Work &b) { return a.pending > b.pending; });

    std::atomic<size_t> next {0};
    auto runner = [&] {
        simdjson::dom::parser parser;
        std::unique_ptr<char[]> buffer;
        AIUsageRecords scratch;
        for (size_t i = next++; i < work.size(); i = next++)
            I.readFile(*work[i].state, *work[i].cand, parser, buffer, scratch);
    };
    if (threads <= 1) {
        AIUsageRecords scratch;
        for (const Work &w : work)
            I.readFile(*w.state, *w.cand, I.sharedParser, I.sharedBuffer, scratch);
    } else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(runner);
        for (auto &t : pool)
            t.join();
    }

    for (auto it = I.files.begin(); it != I.files.end();) {
        if (!live.count(it->first)) {
            I.sessions.remove(it->second->meta.sessionId);
            it = I.files.erase(it);
        } else {
            ++it;
        }
    }

    auto snap = std::make_shared<AILogSnapshot>();
    qint64 retained = 0;
    qint64 records = 0;
    for (auto &[path, s] : I.files) {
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
    // A big read leaves parsers, buffers and growth room freed in the readers' pools.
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

void ClaudeCodeLog::Impl::readFile(FileState &s, const Candidate &c, simdjson::dom::parser &parser,
    std::unique_ptr<char[]> &buffer, AIUsageRecords &scratch)
{
    s.dirty = true;
    if (c.wholeJson) {
        readWholeJson(s, c, parser);
    } else if (const WholeFile::Opened opened = WholeFile::openNative(QByteArray::fromStdString(c.path), -1);
               opened.file.isOpen()) {
        // New records gather in the reader's scratch, then join the file's in one block of the
        // exact size: growing each file's array would leave its outgrown blocks behind.
        scratch.clear();
        s.fresh = &scratch;
        readLines(s, opened.file.fd(), parser, buffer);
        s.fresh = nullptr;
        s.seen.commit();
        if (!scratch.empty()) {
            auto joined = std::make_shared<AIUsageRecords>();
            joined->reserve(s.events->size() + scratch.size());
            joined->append(*s.events);
            joined->append(scratch);
            s.events = std::move(joined);
        }
    }
    if (parser.capacity() > kParserKeepBytes)
        parser = simdjson::dom::parser();
}

void ClaudeCodeLog::Impl::readLines(
    FileState &s, int fd, simdjson::dom::parser &parser, std::unique_ptr<char[]> &buffer)
{
    if (!buffer) {
        buffer.reset(new char[kChunkBytes + simdjson::SIMDJSON_PADDING]); // filled by each read, never zeroed
        std::memset(buffer.get() + kChunkBytes, 0, simdjson::SIMDJSON_PADDING);
    }
    quint64 pos = s.offset;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.get(), kChunkBytes, off_t(pos));
        if (n <= 0)
            break;
        pos += quint64(n);
        bytesRead += n;
        const char *data = buffer.get();
        const char *end = data + n;
        const char *cur = data;
        while (cur < end) {
            const char *nl = static_cast<const char *>(std::memchr(cur, '\n', size_t(end - cur)));
            if (!nl) {
                if (!s.discarding)
                    s.carry.append(cur, size_t(end - cur));
                break;
            }
            if (s.discarding) {
                s.discarding = false;
            } else if (!s.carry.empty()) {
                s.carry.append(cur, size_t(nl - cur));
                handleLine(s, s.carry.data(), s.carry.size(), false, parser);
                s.carry.clear();
            } else {
                handleLine(s, cur, size_t(nl - cur), true, parser);
            }
            cur = nl + 1;
        }
    }
    s.offset = pos;
    // Only a line still unfinished at the end of the file is bounded.
    if (qsizetype(s.carry.size()) > kCarryLimit) {
        s.carry.clear();
        s.carry.shrink_to_fit();
        s.discarding = true;
    } else if (s.carry.empty() && s.carry.capacity() > 4096) {
        s.carry.shrink_to_fit();
    }
}

void ClaudeCodeLog::Impl::handleLine(
    FileState &s, const char *data, size_t len, bool padded, simdjson::dom::parser &parser)
{
    if (len == 0)
        return;
    element doc;
    if (parser.parse(data, len, !padded).get(doc) != simdjson::SUCCESS)
        return;
    object o;
    if (doc.get_object().get(o) != simdjson::SUCCESS)
        return;
    switch (s.tool) {
    case AgentTool::claudeCode:
        parseClaude(o, s);
        break;
    case AgentTool::codex:
        parseCodex(o, s);
        break;
    case AgentTool::gemini:
        parseGemini(o, s);
        break;
    }
}

void ClaudeCodeLog::Impl::parseClaude(const object &o, FileState &s)
{
    const std::string_view kind = str(o, "type").value_or(std::string_view());
    if (const auto cwd = str(o, "cwd"); cwd && !cwd->empty() && *cwd != s.lastCwd) {
        s.lastCwd.assign(*cwd);
        s.meta.cwd = texts.intern(*cwd);
    }
    if (const auto br = str(o, "gitBranch"); br && !br->empty() && *br != "HEAD" && *br != s.lastBranch) {
        s.lastBranch.assign(*br);
        s.meta.branch = texts.intern(*br);
    }
    const auto ts = date(o, "timestamp");
    if (ts)
        s.meta.note(*ts);

    if (kind == "assistant") {
        const auto message = obj(o, "message");
        if (!message)
            return;
        const auto usage = obj(*message, "usage");
        if (!usage)
            return;
        const std::string_view id = str(*message, "id").value_or(std::string_view());
        std::optional<std::string_view> second = str(o, "requestId");
        if (!second)
            second = str(o, "uuid");
        // Without a request id or uuid the key is random: such a reply is never de-duplicated.
        if (second && !s.seen.insert(hashKey(id, *second)))
            return;
        if (!ts)
            return; // undated: never counted, and never dated "now"
        const std::string_view model = str(*message, "model").value_or(std::string_view());
        AIUsageEvent e;
        e.timestampMs = *ts;
        e.session = s.index;
        e.model = modelIndex(s, model);
        e.tool = AgentTool::claudeCode;
        e.input = count(*usage, "input_tokens");
        e.output = count(*usage, "output_tokens");
        e.cacheRead = count(*usage, "cache_read_input_tokens");
        e.cacheWrite = count(*usage, "cache_creation_input_tokens");
        s.fresh->push_back(e);
        s.meta.messages += 1;
        if (!model.empty())
            s.countModel(e.model);
        return;
    }
    if (kind == "user") {
        const auto message = obj(o, "message");
        if (!message)
            return;
        const auto content = str(*message, "content");
        if (!content)
            return;
        const QString text = LogText::singleLine(qstr(*content));
        if (text.isEmpty() || text.startsWith(QLatin1Char('<')) || text.startsWith(QLatin1String("[Image")))
            return;
        if (!s.meta.firstPrompt)
            s.meta.firstPrompt = text;
        s.meta.lastPrompt = text;
        return;
    }
    if (kind == "custom-title" || kind == "ai-title") {
        std::optional<std::string_view> candidate;
        for (const char *key : {"customTitle", "title", "aiTitle"})
            if ((candidate = str(o, key)))
                break;
        if (!candidate) {
            for (auto field : o) {
                std::string_view v;
                if (isStructuralKey(field.key) || field.value.get_string().get(v) != simdjson::SUCCESS)
                    continue;
                const auto chars = qstr(v).size();
                if (chars >= 4 && chars < 120) {
                    candidate = v;
                    break;
                }
            }
        }
        if (candidate && !candidate->empty()) {
            const QString title = LogText::singleLine(qstr(*candidate));
            if (!title.isEmpty())
                s.meta.title = title;
        }
    }
}

void ClaudeCodeLog::Impl::parseCodex(const object &o, FileState &s)
{
    const auto ts = date(o, "timestamp");
    if (ts)
        s.meta.note(*ts);
    const std::string_view kind = str(o, "type").value_or(std::string_view());
    const auto payload = obj(o, "payload");
    if (!payload)
        return;
    if (kind == "session_meta") {
        if (const auto cwd = str(*payload, "cwd"))
            s.meta.cwd = texts.intern(*cwd);
        if (const auto git = obj(*payload, "git"))
            if (const auto br = str(*git, "branch"))
                s.meta.branch = texts.intern(*br);
        return;
    }
    if (kind != "event_msg" || str(*payload, "type").value_or(std::string_view()) != "token_count")
        return;
    const auto info = obj(*payload, "info");
    if (!info)
        return;
    const auto totals = obj(*info, "total_token_usage");
    if (!totals)
        return;
    const std::array<qint64, 3> current
        = {count(*totals, "input_tokens"), count(*totals, "output_tokens"), count(*totals, "cached_input_tokens")};
    const std::array<qint64, 3> last = s.codexLastTotal.value_or(std::array<qint64, 3> {0, 0, 0});
    const qint64 dIn = std::max<qint64>(0, current[0] - last[0]);
    const qint64 dOut = std::max<qint64>(0, current[1] - last[1]);
    const qint64 dCached = std::max<qint64>(0, current[2] - last[2]);
    s.codexLastTotal = current;
    if ((dIn == 0 && dOut == 0 && dCached == 0) || !ts)
        return;
    std::string_view model = "codex";
    if (const auto m = str(*info, "model"))
        model = *m;
    else if (const auto pm = str(*payload, "model"))
        model = *pm;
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

void ClaudeCodeLog::Impl::parseGemini(const object &o, FileState &s)
{
    if (const auto set = obj(o, "$set")) {
        if (const auto messages = objectArray(*set, "messages"))
            for (element m : *messages)
                geminiMessage(m.get_object().value_unsafe(), s);
        if (const auto summary = str(*set, "summary"); summary && !summary->empty())
            s.meta.title = LogText::singleLine(qstr(*summary));
        return;
    }
    element ignored;
    if (o["$rewindTo"].get(ignored) == simdjson::SUCCESS)
        return;
    const bool hasType = o["type"].get(ignored) == simdjson::SUCCESS;
    const bool hasSession = o["sessionId"].get(ignored) == simdjson::SUCCESS;
    if (hasType || !hasSession) {
        geminiMessage(o, s);
        return;
    }
    if (const auto start = date(o, "startTime"))
        s.meta.note(*start);
    if (str(o, "kind").value_or(std::string_view()) == "subagent" && !s.meta.title)
        s.meta.title = QStringLiteral("Subagent");
}

void ClaudeCodeLog::Impl::geminiMessage(const object &o, FileState &s)
{
    const auto ts = date(o, "timestamp");
    if (ts)
        s.meta.note(*ts);
    const std::string_view type = str(o, "type").value_or(std::string_view());
    if (type == "user") {
        QString text;
        element content;
        if (o["content"].get(content) == simdjson::SUCCESS) {
            std::string_view sv;
            array a;
            if (content.get_string().get(sv) == simdjson::SUCCESS) {
                text = qstr(sv);
            } else if (content.get_array().get(a) == simdjson::SUCCESS) {
                bool allObjects = true;
                for (element e : a)
                    allObjects = allObjects && e.is_object();
                if (allObjects) {
                    QStringList parts;
                    for (element e : a)
                        if (const auto t = str(e.get_object().value_unsafe(), "text"))
                            parts.append(qstr(*t));
                    text = parts.join(QLatin1Char(' '));
                }
            }
        }
        text = LogText::singleLine(text);
        if (!text.isEmpty()) {
            if (!s.meta.firstPrompt)
                s.meta.firstPrompt = text;
            s.meta.lastPrompt = text;
        }
        return;
    }
    if (type != "gemini")
        return;
    const auto id = str(o, "id");
    const auto tokens = obj(o, "tokens");
    if (!id || !tokens)
        return;
    const qint64 input = count(*tokens, "input");
    const qint64 cached = count(*tokens, "cached");
    const qint64 output = count(*tokens, "output");
    const qint64 thoughts = count(*tokens, "thoughts");
    if ((input == 0 && output == 0 && thoughts == 0) || !ts)
        return;
    std::string_view model = "gemini";
    if (const auto m = str(o, "model"); m && !m->empty())
        model = *m;
    AIUsageEvent e;
    e.timestampMs = *ts;
    e.session = s.index;
    e.model = modelIndex(s, model);
    e.tool = AgentTool::gemini;
    e.input = std::max<qint64>(0, input - cached);
    e.output = Saturating::add(output, thoughts);
    e.cacheRead = std::min(input, cached);
    const auto [it, inserted] = s.geminiEvents.insert_or_assign(std::string(*id), e);
    Q_UNUSED(it);
    if (inserted) {
        s.meta.messages += 1;
        s.countModel(e.model);
    }
}

void ClaudeCodeLog::Impl::readWholeJson(FileState &s, const Candidate &c, simdjson::dom::parser &parser)
{
    const WholeFile::Read read = WholeFile::readNative(QByteArray::fromStdString(c.path), kMaxWholeJsonBytes);
    if (!read)
        return;
    const simdjson::padded_string bytes(read.bytes.constData(), size_t(read.bytes.size()));
    bytesRead += qint64(bytes.size());
    element doc;
    object o;
    if (parser.parse(bytes).get(doc) != simdjson::SUCCESS || doc.get_object().get(o) != simdjson::SUCCESS)
        return; // tried again at the next scan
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
    if (const auto start = date(o, "startTime"))
        s.meta.note(*start);
    if (const auto summary = str(o, "summary"); summary && !summary->empty())
        s.meta.title = LogText::singleLine(qstr(*summary));
    if (const auto messages = objectArray(o, "messages"))
        for (element m : *messages)
            geminiMessage(m.get_object().value_unsafe(), s);
    s.jsonModifiedNs = mtimeNs(c.st);
    s.offset = quint64(c.st.st_size);
}
