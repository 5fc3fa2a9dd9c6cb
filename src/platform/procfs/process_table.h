#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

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

// Reads /proc: each process on its own, so one that vanishes or holds odd bytes never
// empties the list.
class ProcfsProcessTable final : public ProcessTable
{
public:
    explicit ProcfsProcessTable(QString procRoot = QStringLiteral("/proc"));
    [[nodiscard]] QList<ProcessInfo> processes() override;
    // Reads each command line into a buffer on the stack and decodes only the processes that
    // mention a word. A process that mentioned none is not read again while it lives (its
    // /proc entry keeps its inode number; a new process under a reused pid gets another), except
    // at every kRereadEvery-th pass, which reads all: that catches a process that exec'd an agent.
    // Calls must not overlap (one worker polls).
    [[nodiscard]] QList<ProcessInfo> processesMentioning(const QList<QByteArray> &words) override;
    static constexpr int kRereadEvery = 12;
    // One process folder (a /proc/<pid> or a fixture laid out like one); nothing when unreadable.
    [[nodiscard]] static std::optional<ProcessInfo> readProcess(const QString &dir, qint64 pid);

private:
    QString m_root;
    QHash<qint64, quint64> m_silent; // pid -> inode of its /proc entry, for processes that named nothing
    QList<QByteArray> m_silentWords; // the words they were checked against
    int m_passes = 0;
};
