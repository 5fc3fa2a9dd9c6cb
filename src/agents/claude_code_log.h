#pragma once

#include "agents/agent_types.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FileSource;

namespace RecordScan {
struct Record;
} // namespace RecordScan
namespace AgentLogRead {
class GeminiBatch;
} // namespace AgentLogRead

// An in-memory, incrementally updated picture of the session logs of Claude Code, Codex and
// Gemini CLI under one root folder. Each scan() reads only what was appended since the last
// one (a whole-file Gemini chat only when its modification time changed), forgets files that
// left the 30-day window or vanished, and returns an immutable snapshot.
//
// Not thread-safe: one owner calls scan() from one thread at a time. The scan itself may read
// many files in parallel.
class ClaudeCodeLog final
{
public:
    struct Options
    {
        // Root folder of the agents' dot folders; nothing = the home folder.
        std::optional<QString> root;
        // Parallel readers for a scan with much to read; 0 = one per core (at most 8).
        int threads = 0;
    };
    // Wall-clock time in milliseconds since the epoch: the 30-day window is measured from it.
    using NowMs = std::function<qint64()>;

    static constexpr qint64 kWindowSeconds = 2592000; // 30 days
    static constexpr qsizetype kCarryLimit = 1000000;

    // files: where the logs are read; nowMs: what "now" is for the window and the snapshot.
    ClaudeCodeLog(FileSource &files, NowMs nowMs);
    ClaudeCodeLog(FileSource &files, NowMs nowMs, Options options);
    ~ClaudeCodeLog();
    ClaudeCodeLog(const ClaudeCodeLog &) = delete;
    ClaudeCodeLog &operator=(const ClaudeCodeLog &) = delete;

    [[nodiscard]] AILogSnapshotPtr scan();
    // The project folder of a Gemini CLI chat: the text of .project_root, else the hash folder's name.
    [[nodiscard]] static QString geminiProjectRoot(FileSource &files, const QString &chatPath);

    struct Stats
    {
        qint64 bytesRead = 0; // bytes read from log files by the last scan
        int filesRead = 0; // files opened by the last scan
        int candidates = 0; // files in the window at the last scan
        qint64 retainedBytes = 0; // memory held for records, de-duplication keys and carries
        qint64 records = 0; // usage records held
    };
    [[nodiscard]] Stats stats() const;

    // One file's reading state between scans; complete only to the reader and its format parsers.
    struct FileState;

private:
    struct Impl;

    // The record parsers, one per log format: one decoded record applied to its file's state
    // and session description.
    void parseClaude(const RecordScan::Record &record, FileState &state);
    void parseCodex(const RecordScan::Record &record, FileState &state);
    void parseGemini(const RecordScan::Record &record, FileState &state, AgentLogRead::GeminiBatch &batch);
    // One Gemini CLI message on a line of its own. The messages of a whole chat or of an update
    // are gathered by the batch as their document streams by and applied once it is whole.
    void geminiMessage(const RecordScan::Record &message, FileState &state, AgentLogRead::GeminiBatch &batch);

    std::unique_ptr<Impl> d;
};
