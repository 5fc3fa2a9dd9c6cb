#include "platform/files/whole_file.h"

#include <QMutex>
#include <QSaveFile>
#include <QSet>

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

} // namespace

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
