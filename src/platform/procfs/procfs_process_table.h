#pragma once

#include "platform/linux_backend.h"

#include "platform/procfs/process_table.h"

#include <memory>
#include <optional>
#include <vector>

// Reads /proc: each process on its own, so one that vanishes or holds odd bytes never
// empties the list.
class ProcfsProcessTable final : public ProcessTable
{
public:
    explicit ProcfsProcessTable(QString procRoot = QStringLiteral("/proc"));
    ~ProcfsProcessTable() override;
    ProcfsProcessTable(const ProcfsProcessTable &) = delete;
    ProcfsProcessTable &operator=(const ProcfsProcessTable &) = delete;

    [[nodiscard]] QList<ProcessInfo> processes() override;
    // One listing of the root per pass, and only new processes are read: each pid is kept with
    // the inode of its /proc entry (a new process under a reused pid gets another one) and
    // whether it mentioned a word. Those that did are read again at every pass (their command
    // line decides); the others only at every kRereadEvery-th pass, which reads all and so
    // catches a process that exec'd an agent. When the kernel's last allocated pid has not
    // moved since the last pass (the root's loadavg), no process can have started: the listing
    // is skipped and only the mentioning ones are checked. Calls must not overlap (one worker
    // polls).
    [[nodiscard]] QList<ProcessInfo> processesMentioning(const QList<QByteArray> &words) override;
    static constexpr int kRereadEvery = 12;
    // One process folder (a /proc/<pid> or a fixture laid out like one); nothing when unreadable.
    [[nodiscard]] static std::optional<ProcessInfo> readProcess(const QString &dir, qint64 pid);

    // What the last processesMentioning() pass did.
    struct PassStats
    {
        bool listed = false; // the root was listed
        int read = 0; // command lines read
        friend bool operator==(const PassStats &, const PassStats &) = default;
    };
    [[nodiscard]] PassStats lastPass() const { return m_stats; }

private:
    struct Seen
    {
        qint64 pid = 0;
        quint64 inode = 0;
        bool mentions = false;
    };
    struct Buffers;

    [[nodiscard]] bool listingNeeded(bool fullPass);
    // Reads the process of the entry `name`: whether it mentions a word goes into `seen`, and
    // when it does, the process into `out`. False when it is gone.
    bool readOne(const char *name, Seen &seen, const QList<QByteArray> &words, QList<ProcessInfo> &out);

    QString m_root;
    QByteArray m_rootPath;
    int m_rootFd = -1;
    int m_loadFd = -1; // loadavg, kept open
    std::vector<Seen> m_seen; // by pid, ascending
    std::vector<Seen> m_next; // the pass being built; swapped with m_seen, so both keep their room
    std::unique_ptr<Buffers> m_buffers;
    QList<QByteArray> m_words; // what m_seen was checked against
    qint64 m_lastPid = -1;
    int m_passes = 0;
    PassStats m_stats;
};
