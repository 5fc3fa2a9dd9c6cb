#pragma once

#include <QtGlobal>

#include <memory>

// A hold on one exact process: its signals reach that process or nothing, even after the
// process has exited and its pid has been handed to another.
class ProcessHandle
{
public:
    virtual ~ProcessHandle() = default;
    // False when the signal could not be sent (the process has already exited).
    virtual bool signal(int signo) = 0;
};

class ProcessSignaller
{
public:
    virtual ~ProcessSignaller() = default;
    // A handle on pid only while it is still the process that started at startTime (as read from
    // its stat file); nothing when it has gone or the pid now names another process.
    [[nodiscard]] virtual std::unique_ptr<ProcessHandle> open(qint64 pid, quint64 startTime) = 0;
};
