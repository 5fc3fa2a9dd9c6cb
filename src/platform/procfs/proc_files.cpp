#include "platform/procfs/proc_files.h"

#include "platform/files/whole_file.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <unistd.h>

namespace ProcFiles {

std::optional<QByteArray> read(const QByteArray &path, qsizetype maxBytes, Overflow overflow)
{
    maxBytes = std::max<qsizetype>(maxBytes, 0);
    const WholeFile::Opened opened = WholeFile::openNative(path, -1);
    if (opened.outcome != WholeFile::Outcome::opened)
        return std::nullopt;
    // One byte past the limit tells a file that goes on.
    const qsizetype cap = maxBytes + 1;
    QByteArray out(std::min<qsizetype>(cap, 4096), Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == out.size()) {
            if (have >= cap)
                break;
            out.resize(std::min(cap, have * 2));
        }
        const ssize_t n = ::read(opened.file.fd(), out.data() + have, size_t(out.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        have += qsizetype(n);
    }
    out.truncate(have);
    bound(out, maxBytes, overflow);
    return out;
}

void bound(QByteArray &text, qsizetype maxBytes, Overflow overflow)
{
    if (text.size() <= maxBytes)
        return;
    text.truncate(maxBytes);
    if (overflow == Overflow::wholeLines)
        text.truncate(text.lastIndexOf('\n') + 1);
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
