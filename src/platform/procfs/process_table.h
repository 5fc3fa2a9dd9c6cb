#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One running process as the agent detection needs it.
struct ProcessInfo
{
    qint64 pid = 0;
    QString executable; // the resolved executable path, else argv[0]
    QString arguments; // the whole argv joined by spaces, argv[0] included
    friend bool operator==(const ProcessInfo &, const ProcessInfo &) = default;
};

// The list of running processes. Safe to call from a worker thread.
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;
    [[nodiscard]] virtual QList<ProcessInfo> processes() = 0;
    // Only the processes whose command line or executable path holds one of `words` (exact
    // bytes): a caller that looks for a few names needs nothing else.
    [[nodiscard]] virtual QList<ProcessInfo> processesMentioning(const QList<QByteArray> &words);
};
