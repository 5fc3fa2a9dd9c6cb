#include "platform/procfs/process_table.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <array>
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

} // namespace

QList<ProcessInfo> ProcessTable::processesMentioning(const QList<QByteArray> &words)
{
    QList<ProcessInfo> out;
    for (ProcessInfo &p : processes()) {
        const QByteArray exe = p.executable.toUtf8();
        const QByteArray args = p.arguments.toUtf8();
        if (mentions(exe.constData(), size_t(exe.size()), words) || mentions(args.constData(), size_t(args.size()), words))
            out.append(std::move(p));
    }
    return out;
}

ProcfsProcessTable::ProcfsProcessTable(QString procRoot)
    : m_root(std::move(procRoot))
{ }

std::optional<ProcessInfo> ProcfsProcessTable::readProcess(const QString &dir, qint64 pid)
{
    QFile cmdline(dir + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report no size: read all, never trust atEnd() before the first read.
    QByteArray raw = cmdline.readAll();
    if (raw.isEmpty())
        return std::nullopt; // kernel threads and zombies have no command line
    if (raw.endsWith('\0'))
        raw.chop(1);
    const QList<QByteArray> argv = raw.split('\0');
    QStringList args;
    args.reserve(argv.size());
    for (const QByteArray &a : argv)
        args.append(QString::fromUtf8(a)); // invalid bytes become replacement characters
    ProcessInfo info;
    info.pid = pid;
    info.arguments = args.join(QLatin1Char(' '));
    char target[4096];
    const QByteArray exeLink = QFile::encodeName(dir + QStringLiteral("/exe"));
    const ssize_t n = ::readlink(exeLink.constData(), target, sizeof(target) - 1);
    if (n > 0) {
        QString exe = QFile::decodeName(QByteArray(target, int(n)));
        // A replaced binary reads "path (deleted)"; the path is what matters.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        info.executable = exe;
    } else {
        info.executable = args.value(0);
    }
    return info;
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

QList<ProcessInfo> ProcfsProcessTable::processesMentioning(const QList<QByteArray> &words)
{
    QList<ProcessInfo> out;
    const QByteArray root = QFile::encodeName(m_root);
    DIR *dir = ::opendir(root.constData());
    if (!dir)
        return out;
    const bool fullPass = m_passes++ % kRereadEvery == 0;
    if (fullPass || words != m_silentWords) {
        m_silent.clear();
        m_silentWords = words;
    }
    QHash<qint64, quint64> silent;
    silent.reserve(m_silent.size() + 16);
    std::array<char, 4096> buffer;
    std::array<char, 512> path;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isPid(entry->d_name))
            continue;
        const qint64 pid = std::strtoll(entry->d_name, nullptr, 10);
        const quint64 inode = quint64(entry->d_ino);
        if (const auto it = m_silent.constFind(pid); it != m_silent.constEnd() && *it == inode) {
            silent.insert(pid, inode);
            continue;
        }
        std::snprintf(path.data(), path.size(), "%s/%s/cmdline", root.constData(), entry->d_name);
        const int fd = ::open(path.data(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t length = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        if (length <= 0) {
            silent.insert(pid, inode); // kernel threads and zombies
            continue;
        }
        // A command line longer than the buffer is read in full below.
        bool wanted = size_t(length) == buffer.size() || mentions(buffer.data(), size_t(length), words);
        if (!wanted) {
            std::snprintf(path.data(), path.size(), "%s/%s/exe", root.constData(), entry->d_name);
            const ssize_t n = ::readlink(path.data(), buffer.data(), buffer.size());
            wanted = n > 0 && mentions(buffer.data(), size_t(n), words);
        }
        if (!wanted) {
            silent.insert(pid, inode);
            continue;
        }
        if (auto info = readProcess(m_root + QLatin1Char('/') + QString::fromLatin1(entry->d_name), pid))
            out.append(std::move(*info));
    }
    ::closedir(dir);
    m_silent = std::move(silent); // the pids gone since are forgotten
    return out;
}
