#pragma once

#include "agents/agent_types.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FileSource;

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
        // Wall clock in milliseconds since the epoch; nothing = the system clock.
        std::function<qint64()> nowMs;
    };

    static constexpr qint64 kWindowSeconds = 2592000; // 30 days
    static constexpr qsizetype kCarryLimit = 1000000;

    // files: where the logs are read.
    explicit ClaudeCodeLog(FileSource &files);
    ClaudeCodeLog(FileSource &files, Options options);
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

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
