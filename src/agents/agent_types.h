#pragma once

#include "core/saturating.h"

#include <QDateTime>
#include <QHash>
#include <QList>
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
    QHash<QString, qint64> modelCounts;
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

using AIUsageChunk = std::shared_ptr<const std::vector<AIUsageEvent>>;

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
