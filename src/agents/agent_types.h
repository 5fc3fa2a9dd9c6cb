#pragma once

#include "core/saturating.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The coding agents whose logs are read. The raw value is also the encoded form.
enum class AgentTool : quint8 { claudeCode, codex, gemini };

namespace AgentTools {
[[nodiscard]] QString rawValue(AgentTool tool);
[[nodiscard]] std::optional<AgentTool> fromRawValue(const QString &raw);
// "Claude Code", "Codex", "Gemini CLI".
[[nodiscard]] QString displayName(AgentTool tool);
} // namespace AgentTools

// One usage record of an agent reply. Kept compact: hundreds of thousands live in memory, so
// the session and the model are indexes into the snapshot's string tables.
struct AIUsageEvent
{
    qint64 timestampMs = 0; // milliseconds since the epoch
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;
    quint32 session = 0; // index into AILogSnapshot::paths
    quint16 model = 0; // index into AILogSnapshot::models
    AgentTool tool = AgentTool::claudeCode;

    [[nodiscard]] qint64 tokens() const { return Saturating::sum(input, output, cacheRead, cacheWrite); }
    friend bool operator==(const AIUsageEvent &, const AIUsageEvent &) = default;
};

// What the logs tell about one session (one log file, identified by its full path).
struct AISessionMeta
{
    QString sessionId; // the log file's full path
    AgentTool tool = AgentTool::claudeCode;
    QString filePath;
    QString cwd;
    std::optional<QString> branch;
    std::optional<QString> title;
    std::optional<QString> firstPrompt;
    std::optional<QString> lastPrompt;
    std::optional<qint64> firstTimestampMs;
    std::optional<qint64> lastTimestampMs;
    qint64 fileModifiedMs = 0;
    QMap<QString, qint64> modelCounts; // a map: a few entries, held per session
    qint64 messages = 0;

    // Widens the time span with a timestamp.
    void note(qint64 ms)
    {
        if (!firstTimestampMs || *firstTimestampMs > ms)
            firstTimestampMs = ms;
        if (!lastTimestampMs || *lastTimestampMs < ms)
            lastTimestampMs = ms;
    }
};

// The usage records of one log file, 24 bytes each: the session and the tool are stored once, the
// time in 48 bits and each count in 32. A record that does not fit (another session or tool, a
// count beyond 32 bits, a time beyond 48) is kept whole on the side, so every value stays exact.
class AIUsageRecords
{
public:
    AIUsageRecords() = default;
    explicit AIUsageRecords(const std::vector<AIUsageEvent> &events);

    [[nodiscard]] size_t size() const { return m_packed.size(); }
    [[nodiscard]] bool empty() const { return m_packed.empty(); }
    [[nodiscard]] AIUsageEvent at(size_t i) const
    {
        const Packed &p = m_packed[i];
        if (p.model == kWide)
            return m_wide[p.input];
        AIUsageEvent e;
        e.timestampMs = qint64(quint64(qint64(p.timeHigh)) << 32 | p.timeLow);
        e.input = p.input;
        e.output = p.output;
        e.cacheRead = p.cacheRead;
        e.cacheWrite = p.cacheWrite;
        e.session = m_session;
        e.model = p.model;
        e.tool = m_tool;
        return e;
    }
    // The time alone, cheaper than the whole record.
    [[nodiscard]] qint64 timestampAt(size_t i) const
    {
        const Packed &p = m_packed[i];
        if (p.model == kWide)
            return m_wide[p.input].timestampMs;
        return qint64(quint64(qint64(p.timeHigh)) << 32 | p.timeLow);
    }
    void push_back(const AIUsageEvent &e);
    void reserve(size_t n) { m_packed.reserve(n); }
    void append(const AIUsageRecords &more);
    // Empties, keeping the room.
    void clear()
    {
        m_packed.clear();
        m_wide.clear();
    }
    // Drops the records for which keep() is false, in order.
    template <typename F> void retain(F &&keep)
    {
        AIUsageRecords kept;
        for (size_t i = 0; i < size(); ++i)
            if (const AIUsageEvent e = at(i); keep(e))
                kept.push_back(e);
        kept.shrink_to_fit();
        *this = std::move(kept);
    }
    // Frees spare room left by growth.
    void shrink_to_fit();
    [[nodiscard]] size_t spareBytes() const;
    [[nodiscard]] size_t heapBytes() const;

    class const_iterator
    {
    public:
        using value_type = AIUsageEvent;
        using difference_type = std::ptrdiff_t;
        const_iterator(const AIUsageRecords *r, size_t i)
            : m_r(r)
            , m_i(i)
        { }
        AIUsageEvent operator*() const { return m_r->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        const AIUsageRecords *m_r;
        size_t m_i;
    };
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size()}; }

private:
    struct Packed
    {
        quint32 timeLow = 0;
        qint16 timeHigh = 0;
        quint16 model = 0; // kWide: the whole record is m_wide[input]
        quint32 input = 0;
        quint32 output = 0;
        quint32 cacheRead = 0;
        quint32 cacheWrite = 0;
    };
    static constexpr quint16 kWide = 0xFFFF;
    static_assert(sizeof(Packed) == 24);

    std::vector<Packed> m_packed;
    std::vector<AIUsageEvent> m_wide;
    quint32 m_session = 0;
    AgentTool m_tool = AgentTool::claudeCode;
};

using AIUsageChunk = std::shared_ptr<const AIUsageRecords>;

// The result of one log scan: the records of the last 30 days, one description per log file.
// Immutable once published; record vectors are shared with the reader, never copied per scan.
struct AILogSnapshot
{
    std::vector<AIUsageChunk> chunks; // one per log file with records
    QList<QString> paths; // session index -> log file path (the session id)
    QList<QString> models; // model index -> model identifier
    QHash<QString, AISessionMeta> sessions; // keyed by log file path
    QDateTime scannedAt;

    [[nodiscard]] size_t eventCount() const
    {
        size_t n = 0;
        for (const auto &c : chunks)
            n += c->size();
        return n;
    }
    template <typename F> void forEachEvent(F &&f) const
    {
        for (const auto &c : chunks)
            for (const auto &e : *c)
                f(e);
    }
    [[nodiscard]] QString sessionId(const AIUsageEvent &e) const { return paths.value(int(e.session)); }
    [[nodiscard]] QString model(const AIUsageEvent &e) const { return models.value(int(e.model)); }
};

using AILogSnapshotPtr = std::shared_ptr<const AILogSnapshot>;
