#include "platform/procfs/proc_files.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace ProcFiles {

std::optional<QByteArray> read(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, n);
    }
    ::close(fd);
    return out;
}

std::optional<QString> linkTarget(const QByteArray &path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
    if (n <= 0 || n >= ssize_t(sizeof buf))
        return std::nullopt;
    QString target = QFile::decodeName(QByteArray(buf, n));
    // A replaced binary or a removed folder reads "path (deleted)"; the path is what matters.
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target;
}

bool parseCount(QByteArrayView text, quint64 &out)
{
    if (text.isEmpty() || text.size() > 20)
        return false;
    quint64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + quint64(c - '0');
    }
    out = v;
    return true;
}

} // namespace ProcFiles
