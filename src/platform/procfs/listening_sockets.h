#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A process that holds a listening TCP socket on a port.
struct ListenerRow
{
    int port = 0;
    qint64 pid = 0;
    friend bool operator==(const ListenerRow &, const ListenerRow &) = default;
};

// What can be read of such a process. Fields that cannot be read stay empty.
struct ListenerProcess
{
    QString command; // the short command name (at most 15 characters)
    QString arguments; // the command line, its parts joined by spaces
    QString executable; // the executable's path
    QString cwd; // the working folder
    quint64 startTime = 0; // clock ticks after boot; with the pid it names one process
};

// Listening TCP sockets and the processes that hold them. Safe to use from a worker thread.
class ListenerTable
{
public:
    virtual ~ListenerTable() = default;
    // Every (port, pid) pair of a listening IPv4 or IPv6 socket held by one of the user's own
    // processes, sorted by port, then pid, without repeats. Other users' processes are never
    // listed, also when we could look into them (running as root).
    [[nodiscard]] virtual QList<ListenerRow> listeners() = 0;
    // Nothing when the process has gone.
    [[nodiscard]] virtual std::optional<ListenerProcess> process(qint64 pid) = 0;
};

namespace ProcText {
// Adds the listening sockets of a /proc/net/tcp or tcp6 table to inode → port.
// Returns false when a line is malformed (the good lines are still added).
bool parseListeningSockets(const QByteArray &text, QHash<quint64, int> &portByInode);
// The start time (field 22) of a /proc/<pid>/stat line; the command in brackets may hold
// anything, spaces and brackets included.
[[nodiscard]] std::optional<quint64> parseStartTime(const QByteArray &statLine);
// The real and effective user ids of a /proc/<pid>/status text ("Uid:" line).
struct ProcessUids
{
    quint64 real = 0;
    quint64 effective = 0;
};
[[nodiscard]] std::optional<ProcessUids> parseUids(const QByteArray &statusText);
} // namespace ProcText

namespace ProcOwner {
// The user the app runs as.
[[nodiscard]] quint64 currentUser();
// Whether the process under procRoot runs wholly as owner (real and effective user id): only
// then is it the user's to list and stop. False when it has gone or cannot be read.
[[nodiscard]] bool isOwnedBy(const QByteArray &procRoot, qint64 pid, quint64 owner);
} // namespace ProcOwner

// Reads /proc/net/tcp{,6} and maps socket inodes to processes through /proc/<pid>/fd, keeping
// the processes of one user (by default the one the app runs as).
class ProcfsListenerTable final : public ListenerTable
{
public:
    explicit ProcfsListenerTable(
        QString procRoot = QStringLiteral("/proc"), std::optional<quint64> owner = std::nullopt);
    [[nodiscard]] QList<ListenerRow> listeners() override;
    [[nodiscard]] std::optional<ListenerProcess> process(qint64 pid) override;
    // Whether the last listeners() met a malformed socket table.
    [[nodiscard]] bool sawMalformedTable() const { return m_malformed; }

private:
    QString m_root;
    quint64 m_owner;
    bool m_malformed = false;
};
