#pragma once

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
};

// Reads /proc: each process on its own, so one that vanishes or holds odd bytes never
// empties the list.
class ProcfsProcessTable final : public ProcessTable
{
public:
    explicit ProcfsProcessTable(QString procRoot = QStringLiteral("/proc"));
    [[nodiscard]] QList<ProcessInfo> processes() override;
    // One process folder (a /proc/<pid> or a fixture laid out like one); nothing when unreadable.
    [[nodiscard]] static std::optional<ProcessInfo> readProcess(const QString &dir, qint64 pid);

private:
    QString m_root;
};
