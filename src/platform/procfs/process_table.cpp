#include "platform/procfs/process_table.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <unistd.h>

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
