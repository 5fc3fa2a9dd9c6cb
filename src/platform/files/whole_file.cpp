#include "platform/files/whole_file.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace WholeFile {
namespace {

// Remembers the paths whose last write failed; true for a failure that is new.
bool isNewFailure(const QString &path, bool failed)
{
    static QMutex mutex;
    static QSet<QString> failing;
    const QMutexLocker lock(&mutex);
    if (!failed) {
        failing.remove(path);
        return false;
    }
    if (failing.contains(path))
        return false;
    failing.insert(path);
    return true;
}

// A rename that fails rather than replace what is at the target.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link fails on an existing name just the same.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

Result<QString> keepAside(const QString &path, const QDateTime &at)
{
    const QString base = path + QStringLiteral(".corrupt-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    int error = 0;
    for (int n = 1; n <= 1000; ++n) {
        const QString aside = n == 1 ? base : base + u'-' + QString::number(n);
        error = renameNoReplace(from, QFile::encodeName(aside));
        if (error == 0)
            return aside;
        if (error != EEXIST && error != ENOTEMPTY)
            break;
    }
    return Result<QString>::failure(QString::fromLocal8Bit(std::strerror(error)));
}

Result<> replace(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else if (file.write(bytes) != bytes.size() || !file.flush()) {
        // commit() would flush what is buffered but ignore a failure of that last write (a
        // full disk) and put the short file in place: flush first, and give up on failure.
        error = file.errorString();
        file.cancelWriting();
        (void)file.commit();
    } else if (!file.commit()) {
        error = file.errorString();
    }
    if (isNewFailure(path, !error.isEmpty()))
        qWarning("cannot save %s (%s); the last saved copy stays", qPrintable(path), qPrintable(error));
    if (!error.isEmpty())
        return Result<>::failure(error);
    return Result<>::success();
}

} // namespace WholeFile
