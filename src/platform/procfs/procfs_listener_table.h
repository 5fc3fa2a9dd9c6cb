#pragma once

#include "platform/linux_backend.h"

#include "platform/procfs/listening_sockets.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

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

namespace KernelSockets {
// The listening TCP sockets (IPv4 and IPv6) of our network namespace as inode → port, asked of
// the kernel's socket diagnostics over netlink: it walks only the listening sockets, where
// reading /proc/net/tcp{,6} walks the whole connection table (milliseconds on a big machine).
// Nothing when the kernel does not answer or answers something malformed.
[[nodiscard]] std::optional<QHash<quint64, int>> listening();
} // namespace KernelSockets

// Lists the listening sockets (from the kernel's socket diagnostics for the real /proc, from
// <root>/net/tcp{,6} otherwise or when those do not answer) and maps their inodes to processes
// through /proc/<pid>/fd.
// Walking every process's fd folder is the costly part (tens of ms on a busy machine), so the
// mapping is kept: while no listening socket opens and every process that held one still holds
// exactly those of its sockets that are still open, only those few processes are looked at
// again. A holder that exits or lets go of an open socket (a daemon's parent leaving the socket
// to its child) brings the full walk back, as does any socket that opens.
class ProcfsListenerTable final : public ListenerTable
{
public:
    // Keeps the processes of one user: by default the one the app runs as.
    explicit ProcfsListenerTable(
        QString procRoot = QStringLiteral("/proc"), std::optional<quint64> owner = std::nullopt);
    [[nodiscard]] QList<ListenerRow> listeners() override;
    [[nodiscard]] std::optional<ListenerProcess> process(qint64 pid) override;
    // Whether the last listeners() met a malformed socket table.
    [[nodiscard]] bool sawMalformedTable() const;
    // Full walks of every process's fds so far (benchmarks and tests).
    [[nodiscard]] int fullWalks() const;

private:
    using Holdings = QHash<qint64, QSet<quint64>>; // pid → listening socket inodes it holds
    // The listening sockets among pid's open files; nothing when its fds cannot be read.
    [[nodiscard]] std::optional<QSet<quint64>> socketsOf(
        const QByteArray &pid, const QHash<quint64, int> &portByInode) const;
    [[nodiscard]] Holdings walkAll(const QHash<quint64, int> &portByInode) const;
    // Whether the last walk's mapping still holds for these sockets; if so, it is brought to them.
    [[nodiscard]] bool holdingsStand(const QHash<quint64, int> &portByInode);

    QString m_root;
    QByteArray m_rootPath;
    quint64 m_owner;
    mutable QMutex m_mutex; // the walks may be asked for from more than one thread
    bool m_malformed = false;
    int m_fullWalks = 0;
    bool m_walked = false;
    // What the last walk found, for the sockets it was made against.
    QHash<quint64, int> m_lastSockets;
    Holdings m_holdings;
};
