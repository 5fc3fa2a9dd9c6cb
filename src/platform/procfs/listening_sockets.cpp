#include "platform/procfs/listening_sockets.h"

#include "platform/procfs/proc_files.h"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
    const auto status = ProcFiles::read(procRoot + '/' + QByteArray::number(pid) + "/status");
    if (!status)
        return false;
    const auto ids = ProcText::parseUids(*status);
    return ids && ids->real == owner && ids->effective == owner;
}

} // namespace ProcOwner

ProcfsListenerTable::ProcfsListenerTable(QString procRoot, std::optional<quint64> owner)
    : m_root(std::move(procRoot))
    , m_owner(owner.value_or(ProcOwner::currentUser()))
{ }

QList<ListenerRow> ProcfsListenerTable::listeners()
{
    m_malformed = false;
    QHash<quint64, int> portByInode;
    const QByteArray root = QFile::encodeName(m_root);
    for (const char *table : {"/net/tcp", "/net/tcp6"}) {
        // A missing table (no IPv6) is simply empty.
        if (const auto text = ProcFiles::read(root + table)) {
            if (!ProcText::parseListeningSockets(*text, portByInode))
                m_malformed = true;
        }
    }
    QList<ListenerRow> rows;
    if (portByInode.isEmpty())
        return rows;

    DIR *procDir = ::opendir(root.constData());
    if (!procDir)
        return rows;
    QSet<QPair<int, qint64>> seen;
    QSet<qint64> holders;
    char target[64];
    while (dirent *entry = ::readdir(procDir)) {
        if (!isNumber(entry->d_name))
            continue;
        // A process folder belongs to the process's effective user (to root when the process is
        // not dumpable): another user's folder is skipped before its descriptors are read.
        struct stat owner
        {
        };
        if (::fstatat(::dirfd(procDir), entry->d_name, &owner, 0) != 0
            || (owner.st_uid != m_owner && owner.st_uid != 0))
            continue;
        const QByteArray fdPath = root + '/' + entry->d_name + "/fd";
        // Other users' fd folders are closed to us, and a process may end meanwhile: skip both.
        const int fdDirFd = ::open(fdPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDirFd < 0)
            continue;
        DIR *fds = ::fdopendir(fdDirFd);
        if (!fds) {
            ::close(fdDirFd);
            continue;
        }
        const qint64 pid = QByteArray(entry->d_name).toLongLong();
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
            const auto port = portByInode.constFind(inode);
            if (port == portByInode.cend())
                continue;
            if (!seen.contains({*port, pid})) {
                seen.insert({*port, pid});
                rows.append(ListenerRow {*port, pid});
                holders.insert(pid);
            }
        }
        ::closedir(fds);
    }
    ::closedir(procDir);
    // The folder's owner is only a hint: the process's own user ids decide.
    for (const qint64 pid : std::as_const(holders)) {
        if (!ProcOwner::isOwnedBy(root, pid, m_owner))
            rows.removeIf([pid](const ListenerRow &row) { return row.pid == pid; });
    }
    std::sort(rows.begin(), rows.end(),
        [](const ListenerRow &a, const ListenerRow &b) { return a.port != b.port ? a.port < b.port : a.pid < b.pid; });
    return rows;
}

std::optional<ListenerProcess> ProcfsListenerTable::process(qint64 pid)
{
    const QByteArray dir = QFile::encodeName(m_root) + '/' + QByteArray::number(pid);
    const auto comm = ProcFiles::read(dir + "/comm");
    if (!comm)
        return std::nullopt; // gone
    ListenerProcess p;
    p.command = QString::fromUtf8(comm->trimmed());
    if (auto cmdline = ProcFiles::read(dir + "/cmdline")) {
        cmdline->replace('\0', ' ');
        p.arguments = QString::fromUtf8(cmdline->trimmed());
    }
    p.executable = ProcFiles::linkTarget(dir + "/exe").value_or(QString());
    p.cwd = ProcFiles::linkTarget(dir + "/cwd").value_or(QString());
    if (const auto stat = ProcFiles::read(dir + "/stat"))
        p.startTime = ProcText::parseStartTime(*stat).value_or(0);
    return p;
}
