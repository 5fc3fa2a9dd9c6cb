#include "platform/procfs/procfs_listener_table.h"

#include "platform/procfs/proc_files.h"

#include <QFile>
#include <QSet>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

bool parseHex(QByteArrayView text, quint64 &out)
{
    if (text.isEmpty() || text.size() > 16)
        return false;
    quint64 v = 0;
    for (char c : text) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v * 16 + quint64(d);
    }
    out = v;
    return true;
}

bool isNumber(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

} // namespace

namespace ProcText {

bool parseListeningSockets(const QByteArray &text, QHash<quint64, int> &portByInode)
{
    bool wellFormed = true;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.simplified();
        if (line.isEmpty() || line.startsWith("sl "))
            continue;
        const QList<QByteArray> f = line.split(' ');
        // sl local remote st tx:rx tr:when retrnsmt uid timeout inode ...
        if (f.size() < 10) {
            wellFormed = false;
            continue;
        }
        quint64 state = 0;
        if (!parseHex(f[3], state)) {
            wellFormed = false;
            continue;
        }
        if (state != 0x0A) // LISTEN
            continue;
        const qsizetype colon = f[1].lastIndexOf(':');
        quint64 port = 0;
        quint64 inode = 0;
        if (colon < 0 || !parseHex(QByteArrayView(f[1]).sliced(colon + 1), port) || port > 65535
            || !ProcFiles::parseCount(f[9], inode)) {
            wellFormed = false;
            continue;
        }
        if (inode != 0)
            portByInode.insert(inode, int(port));
    }
    return wellFormed;
}

std::optional<quint64> parseStartTime(const QByteArray &statLine)
{
    // "pid (comm) state ppid ...": the command may hold ") (", so count from the last ')'.
    const qsizetype close = statLine.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> rest = statLine.mid(close + 1).simplified().split(' ');
    // Field 3 (state) is rest[0], so field 22 is rest[19].
    if (rest.size() < 20)
        return std::nullopt;
    quint64 start = 0;
    if (!ProcFiles::parseCount(rest[19], start))
        return std::nullopt;
    return start;
}

std::optional<ProcessUids> parseUids(const QByteArray &statusText)
{
    for (const QByteArray &line : statusText.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // "Uid:\treal\teffective\tsaved\tfilesystem"
        const QList<QByteArray> f = line.mid(4).simplified().split(' ');
        ProcessUids ids;
        if (f.size() < 2 || !ProcFiles::parseCount(f[0], ids.real) || !ProcFiles::parseCount(f[1], ids.effective))
            return std::nullopt;
        return ids;
    }
    return std::nullopt;
}

} // namespace ProcText

namespace ProcOwner {

quint64 currentUser()
{
    return ::getuid();
}

bool isOwnedBy(const QByteArray &procRoot, qint64 pid, quint64 owner)
{
    const auto status = ProcFiles::read(procRoot + '/' + QByteArray::number(pid) + "/status", ProcFiles::kMaxStatus);
    if (!status)
        return false;
    const auto ids = ProcText::parseUids(*status);
    return ids && ids->real == owner && ids->effective == owner;
}

} // namespace ProcOwner

namespace KernelSockets {

std::optional<QHash<quint64, int>> listening()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    // The kernel answers a dump at once; the timeout only guards against the unforeseen.
    const timeval wait {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const auto done = [fd](std::optional<QHash<quint64, int>> result) {
        ::close(fd);
        return result;
    };
    QHash<quint64, int> portByInode;
    quint32 sequence = 0;
    for (const quint8 family : {quint8(AF_INET), quint8(AF_INET6)}) {
        struct
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } ask {};
        ask.header.nlmsg_len = sizeof ask;
        ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        ask.header.nlmsg_seq = ++sequence;
        ask.request.sdiag_family = family;
        ask.request.sdiag_protocol = IPPROTO_TCP;
        ask.request.idiag_states = 1u << TCP_LISTEN;
        sockaddr_nl kernel {};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel)
            != ssize_t(sizeof ask))
            return done(std::nullopt);
        // Bounded: a machine has at most 65536 ports per address, and the kernel sends many
        // sockets per datagram.
        char buffer[32768];
        bool finished = false;
        for (int datagrams = 0; !finished; ++datagrams) {
            if (datagrams > 4096)
                return done(std::nullopt);
            sockaddr_nl from {};
            iovec io {buffer, sizeof buffer};
            msghdr message {};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            const ssize_t n = ::recvmsg(fd, &message, 0);
            if (n <= 0 || (message.msg_flags & MSG_TRUNC) || from.nl_pid != 0)
                return done(std::nullopt);
            // Messages one after another, each padded to 4 bytes; copied out, never cast in place.
            constexpr size_t kHeader = (sizeof(nlmsghdr) + 3) & ~size_t(3);
            size_t offset = 0;
            while (!finished && offset + sizeof(nlmsghdr) <= size_t(n)) {
                nlmsghdr h;
                std::memcpy(&h, buffer + offset, sizeof h);
                if (h.nlmsg_len < sizeof h || h.nlmsg_len > size_t(n) - offset)
                    return done(std::nullopt);
                const size_t next = offset + ((size_t(h.nlmsg_len) + 3) & ~size_t(3));
                if (h.nlmsg_seq == sequence) { // else not the answer to this request
                    if (h.nlmsg_type == NLMSG_DONE) {
                        finished = true;
                    } else if (h.nlmsg_type != SOCK_DIAG_BY_FAMILY || h.nlmsg_len < kHeader + sizeof(inet_diag_msg)) {
                        return done(std::nullopt); // an error, or not what was asked for
                    } else {
                        inet_diag_msg socket;
                        std::memcpy(&socket, buffer + offset + kHeader, sizeof socket);
                        if (socket.idiag_state == TCP_LISTEN && socket.idiag_inode != 0)
                            portByInode.insert(socket.idiag_inode, ntohs(socket.id.idiag_sport));
                    }
                }
                offset = next;
            }
        }
    }
    return done(std::move(portByInode));
}

} // namespace KernelSockets

ProcfsListenerTable::ProcfsListenerTable(QString procRoot, std::optional<quint64> owner)
    : m_root(std::move(procRoot))
    , m_rootPath(QFile::encodeName(m_root))
    , m_owner(owner.value_or(ProcOwner::currentUser()))
{ }

bool ProcfsListenerTable::sawMalformedTable() const
{
    const QMutexLocker lock(&m_mutex);
    return m_malformed;
}

int ProcfsListenerTable::fullWalks() const
{
    const QMutexLocker lock(&m_mutex);
    return m_fullWalks;
}

std::optional<QSet<quint64>> ProcfsListenerTable::socketsOf(
    const QByteArray &pid, const QHash<quint64, int> &portByInode) const
{
    const QByteArray fdPath = m_rootPath + '/' + pid + "/fd";
    // Other users' fd folders are closed to us, and a process may end meanwhile.
    const int fdDirFd = ::open(fdPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDirFd < 0)
        return std::nullopt;
    DIR *fds = ::fdopendir(fdDirFd);
    if (!fds) {
        ::close(fdDirFd);
        return std::nullopt;
    }
    QSet<quint64> held;
    char target[64];
    while (dirent *fd = ::readdir(fds)) {
        if (fd->d_name[0] == '.')
            continue;
        const ssize_t n = ::readlinkat(fdDirFd, fd->d_name, target, sizeof target - 1);
        // "socket:[12345]"
        if (n < 10 || std::memcmp(target, "socket:[", 8) != 0 || target[n - 1] != ']')
            continue;
        quint64 inode = 0;
        if (!ProcFiles::parseCount(QByteArrayView(target + 8, n - 9), inode))
            continue;
        if (portByInode.contains(inode))
            held.insert(inode);
    }
    ::closedir(fds);
    return held;
}

ProcfsListenerTable::Holdings ProcfsListenerTable::walkAll(const QHash<quint64, int> &portByInode) const
{
    Holdings holdings;
    DIR *procDir = ::opendir(m_rootPath.constData());
    if (!procDir)
        return holdings;
    while (dirent *entry = ::readdir(procDir)) {
        if (!isNumber(entry->d_name))
            continue;
        // A process folder belongs to the process's effective user (to root when the process is
        // not dumpable): another user's folder is skipped before its descriptors are read.
        struct stat folder
        {
        };
        if (::fstatat(::dirfd(procDir), entry->d_name, &folder, 0) != 0
            || (folder.st_uid != m_owner && folder.st_uid != 0))
            continue;
        const QByteArray pid(entry->d_name);
        auto held = socketsOf(pid, portByInode);
        if (!held || held->isEmpty())
            continue;
        // The folder's owner is only a hint: the process's own user ids decide.
        if (ProcOwner::isOwnedBy(m_rootPath, pid.toLongLong(), m_owner))
            holdings.insert(pid.toLongLong(), std::move(*held));
    }
    ::closedir(procDir);
    return holdings;
}

bool ProcfsListenerTable::holdingsStand(const QHash<quint64, int> &portByInode)
{
    // A socket inode names one socket for as long as it lives, so with the same sockets open,
    // or only some of them closed, holders that still hold what is left of theirs leave the
    // mapping as it was. A socket that opened has a holder nobody knows yet.
    if (!m_walked)
        return false;
    for (auto it = portByInode.cbegin(); it != portByInode.cend(); ++it) {
        if (m_lastSockets.value(it.key(), -1) != it.value())
            return false;
    }
    Holdings kept;
    for (auto it = m_holdings.cbegin(); it != m_holdings.cend(); ++it) {
        QSet<quint64> left;
        for (quint64 inode : it.value()) {
            if (portByInode.contains(inode))
                left.insert(inode);
        }
        if (left.isEmpty())
            continue; // a holder whose sockets all closed may have exited too
        const auto held = socketsOf(QByteArray::number(it.key()), portByInode);
        if (!held || *held != left)
            return false;
        kept.insert(it.key(), std::move(left));
    }
    m_holdings = std::move(kept);
    m_lastSockets = portByInode;
    return true;
}

QList<ListenerRow> ProcfsListenerTable::listeners()
{
    QHash<quint64, int> portByInode;
    bool malformed = false;
    std::optional<QHash<quint64, int>> fromKernel;
    if (m_rootPath == "/proc")
        fromKernel = KernelSockets::listening();
    if (fromKernel) {
        portByInode = std::move(*fromKernel);
    } else {
        for (const char *table : {"/net/tcp", "/net/tcp6"}) {
            // A missing table (no IPv6) is simply empty.
            if (const auto text = ProcFiles::read(m_rootPath + table, ProcFiles::kMaxSocketTable)) {
                if (!ProcText::parseListeningSockets(*text, portByInode))
                    malformed = true;
            }
        }
    }

    const QMutexLocker lock(&m_mutex);
    m_malformed = malformed;
    if (portByInode.isEmpty()) {
        m_walked = false;
        m_lastSockets.clear();
        m_holdings.clear();
        return {};
    }
    if (!holdingsStand(portByInode)) {
        m_holdings = walkAll(portByInode);
        m_lastSockets = portByInode;
        m_walked = true;
        ++m_fullWalks;
    }

    QList<ListenerRow> rows;
    QSet<QPair<int, qint64>> seen;
    for (auto it = m_holdings.cbegin(); it != m_holdings.cend(); ++it) {
        for (quint64 inode : it.value()) {
            const int port = portByInode.value(inode);
            if (!seen.contains({port, it.key()})) {
                seen.insert({port, it.key()});
                rows.append(ListenerRow {port, it.key()});
            }
        }
    }
    std::sort(rows.begin(), rows.end(),
        [](const ListenerRow &a, const ListenerRow &b) { return a.port != b.port ? a.port < b.port : a.pid < b.pid; });
    return rows;
}

std::optional<ListenerProcess> ProcfsListenerTable::process(qint64 pid)
{
    const QByteArray dir = QFile::encodeName(m_root) + '/' + QByteArray::number(pid);
    const auto comm = ProcFiles::read(dir + "/comm", ProcFiles::kMaxComm);
    if (!comm)
        return std::nullopt; // gone
    ListenerProcess p;
    p.command = QString::fromUtf8(comm->trimmed());
    if (auto cmdline
        = ProcFiles::read(dir + "/cmdline", ProcFiles::kMaxShownCommandLine, ProcFiles::Overflow::prefix)) {
        cmdline->replace('\0', ' ');
        p.arguments = QString::fromUtf8(cmdline->trimmed());
    }
    p.executable = ProcFiles::linkTarget(dir + "/exe").value_or(QString());
    p.cwd = ProcFiles::linkTarget(dir + "/cwd").value_or(QString());
    if (const auto stat = ProcFiles::read(dir + "/stat", ProcFiles::kMaxStat))
        p.startTime = ProcText::parseStartTime(*stat).value_or(0);
    return p;
}
