#include "platform/procfs/procfs_process_table.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool mentions(const char *data, size_t size, const QList<QByteArray> &words)
{
    for (const QByteArray &w : words)
        if (!w.isEmpty() && ::memmem(data, size, w.constData(), size_t(w.size())))
            return true;
    return false;
}

bool isPid(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

// A command line is at most a few MB; anything past this is not needed to tell a command.
constexpr size_t kMaxCommandLine = size_t(4) << 20;
// A buffer grown for one huge command line is given back after it.
constexpr size_t kKeptBuffer = size_t(256) << 10;

// The whole of a file that reports no size (/proc), read into buf from its start, which grows as
// needed; the length read, or -1 when the file cannot be opened.
ssize_t readWhole(int dirFd, const char *path, std::vector<char> &buf)
{
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t used = 0;
    for (;;) {
        if (used == buf.size()) {
            if (buf.size() >= kMaxCommandLine)
                break;
            buf.resize(buf.size() * 2);
        }
        const ssize_t n = ::read(fd, buf.data() + used, buf.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += size_t(n);
    }
    ::close(fd);
    return ssize_t(used);
}

// A process as the agent detection sees it, from its raw command line (argv, each NUL-ended)
// and the target of its exe link (exeLength <= 0 when unreadable).
ProcessInfo decode(qint64 pid, const char *cmdline, size_t length, const char *exe, ssize_t exeLength)
{
    if (length > 0 && cmdline[length - 1] == '\0')
        --length;
    ProcessInfo info;
    info.pid = pid;
    QString firstArg;
    const char *end = cmdline + length;
    for (const char *p = cmdline;;) {
        const char *stop = static_cast<const char *>(std::memchr(p, '\0', size_t(end - p)));
        if (!stop)
            stop = end;
        // Each argument on its own: invalid bytes become replacement characters within it.
        const QString arg = QString::fromUtf8(p, qsizetype(stop - p));
        if (p == cmdline)
            firstArg = arg;
        else
            info.arguments += QLatin1Char(' ');
        info.arguments += arg;
        if (stop == end)
            break;
        p = stop + 1;
    }
    if (exeLength > 0) {
        QString path = QFile::decodeName(QByteArray(exe, int(exeLength)));
        // A replaced binary reads "path (deleted)"; the path is what matters.
        if (path.endsWith(QLatin1String(" (deleted)")))
            path.chop(10);
        info.executable = path;
    } else {
        info.executable = firstArg;
    }
    return info;
}

// The last pid the kernel handed out (the last field of loadavg), or -1 without one. The file
// stays open: reading it again from the start gives the kernel's figures of that moment.
qint64 lastPid(int rootFd, int &fd)
{
    std::array<char, 128> text;
    ssize_t n = -1;
    for (int attempt = 0; attempt < 2 && n < 0; ++attempt) {
        if (fd < 0)
            fd = ::openat(rootFd, "loadavg", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        n = ::pread(fd, text.data(), text.size() - 1, 0);
        if (n < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (n <= 0)
        return -1;
    size_t end = size_t(n);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' '))
        --end;
    size_t begin = end;
    while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9')
        --begin;
    if (begin == end || begin == 0 || text[begin - 1] != ' ')
        return -1;
    text[end] = '\0';
    return std::strtoll(text.data() + begin, nullptr, 10);
}

} // namespace

struct ProcfsProcessTable::Buffers
{
    std::vector<char> cmdline = std::vector<char>(4096);
    std::array<char, 4096> exe {};
    std::vector<char> listing = std::vector<char>(32768);
};

ProcfsProcessTable::ProcfsProcessTable(QString procRoot)
    : m_root(std::move(procRoot))
    , m_rootPath(QFile::encodeName(m_root))
    , m_buffers(std::make_unique<Buffers>())
{ }

ProcfsProcessTable::~ProcfsProcessTable()
{
    if (m_loadFd >= 0)
        ::close(m_loadFd);
    if (m_rootFd >= 0)
        ::close(m_rootFd);
}

std::optional<ProcessInfo> ProcfsProcessTable::readProcess(const QString &dir, qint64 pid)
{
    const QByteArray path = QFile::encodeName(dir);
    std::vector<char> cmdline(4096);
    const ssize_t length = readWhole(AT_FDCWD, (path + "/cmdline").constData(), cmdline);
    if (length <= 0)
        return std::nullopt; // gone, or a kernel thread or zombie (no command line)
    std::array<char, 4096> exe;
    const ssize_t n = ::readlink((path + "/exe").constData(), exe.data(), exe.size() - 1);
    return decode(pid, cmdline.data(), size_t(length), exe.data(), n);
}

QList<ProcessInfo> ProcfsProcessTable::processes()
{
    QList<ProcessInfo> out;
    const QStringList entries = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        if (auto info = readProcess(m_root + QLatin1Char('/') + name, pid))
            out.append(std::move(*info));
    }
    return out;
}

bool ProcfsProcessTable::readOne(const char *name, Seen &seen, const QList<QByteArray> &words, QList<ProcessInfo> &out)
{
    Buffers &b = *m_buffers;
    std::array<char, 40> path;
    std::snprintf(path.data(), path.size(), "%s/cmdline", name);
    const ssize_t length = readWhole(m_rootFd, path.data(), b.cmdline);
    if (length < 0)
        return false; // gone since the listing
    ++m_stats.read;
    seen.mentions = false;
    if (length > 0) {
        std::snprintf(path.data(), path.size(), "%s/exe", name);
        bool hit = mentions(b.cmdline.data(), size_t(length), words);
        ssize_t exeLength = -1;
        if (!hit) {
            exeLength = ::readlinkat(m_rootFd, path.data(), b.exe.data(), b.exe.size());
            hit = exeLength > 0 && mentions(b.exe.data(), size_t(exeLength), words);
        }
        if (hit) {
            if (exeLength < 0)
                exeLength = ::readlinkat(m_rootFd, path.data(), b.exe.data(), b.exe.size());
            seen.mentions = true;
            out.append(decode(seen.pid, b.cmdline.data(), size_t(length), b.exe.data(), exeLength));
        }
    } // else a kernel thread or a zombie: nothing to tell
    if (b.cmdline.size() > kKeptBuffer) {
        b.cmdline.resize(4096);
        b.cmdline.shrink_to_fit();
    }
    return true;
}

bool ProcfsProcessTable::listingNeeded(bool fullPass)
{
    // Asked before the listing: a process that starts during it moves the figure for next time.
    const qint64 last = lastPid(m_rootFd, m_loadFd);
    const bool moved = last < 0 || last != m_lastPid;
    m_lastPid = last;
    return fullPass || moved || m_seen.empty();
}

QList<ProcessInfo> ProcfsProcessTable::processesMentioning(const QList<QByteArray> &words)
{
    QList<ProcessInfo> out;
    m_stats = {};
    if (m_rootFd < 0) {
        m_rootFd = ::open(m_rootPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_rootFd < 0)
            return out;
    }
    const bool fullPass = m_passes++ % kRereadEvery == 0;
    if (words != m_words) {
        m_words = words;
        m_seen.clear();
    }
    m_next.clear();
    std::array<char, 24> name;
    if (!listingNeeded(fullPass)) {
        // No process has started since the last pass: the known ones stand, and only those that
        // mention a word are read again (gone ones drop out here).
        for (Seen s : m_seen) {
            std::snprintf(name.data(), name.size(), "%lld", static_cast<long long>(s.pid));
            if (!s.mentions || readOne(name.data(), s, words, out))
                m_next.push_back(s);
        }
        std::swap(m_seen, m_next);
        return out;
    }
    m_stats.listed = true;
    Buffers &b = *m_buffers;
    if (::lseek(m_rootFd, 0, SEEK_SET) < 0)
        return out;
    auto known = m_seen.cbegin();
    for (;;) {
        const ssize_t n = ::getdents64(m_rootFd, b.listing.data(), b.listing.size());
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(b.listing.data() + at);
            at += entry->d_reclen;
            if (!isPid(entry->d_name))
                continue;
            Seen s {std::strtoll(entry->d_name, nullptr, 10), quint64(entry->d_ino), false};
            // /proc lists pids in ascending order, so the search usually starts at its answer.
            if (known == m_seen.cend() || known->pid > s.pid)
                known = m_seen.cbegin();
            known = std::lower_bound(known, m_seen.cend(), s.pid, [](const Seen &a, qint64 p) { return a.pid < p; });
            const bool same = known != m_seen.cend() && known->pid == s.pid && known->inode == s.inode;
            if (!fullPass && same && !known->mentions) {
                m_next.push_back(*known);
                continue;
            }
            if (readOne(entry->d_name, s, words, out))
                m_next.push_back(s);
        }
    }
    const auto byPid = [](const Seen &x, const Seen &y) { return x.pid < y.pid; };
    if (!std::is_sorted(m_next.cbegin(), m_next.cend(), byPid))
        std::sort(m_next.begin(), m_next.end(), byPid);
    std::swap(m_seen, m_next); // the pids gone since are forgotten
    return out;
}
