/*
 * Replaces a file by writing the new bytes to a hidden temporary file beside it, copying the old
 * owner and mode onto that, syncing, closing and renaming it over the target. Until the rename the
 * target is untouched, so a failure before it leaves the old content in place. The temporary file
 * sits in the same folder because rename works only within one file system.
 */
#include "platform/files/kept_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KeptFile {
namespace {

QString systemError(const QString &what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// One write may take only part of the bytes: if the first call takes 4 of 10, the next starts at
// offset 4 and asks for 6.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

Result<> replace(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat old
    {
    };
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return Result<>::failure(path + QStringLiteral(" is not a regular file"));

    // A file its owner made read-only stays unchanged, as a write in place would leave it.
    if (existed && ::access(target.constData(), W_OK) != 0)
        return Result<>::failure(systemError(QStringLiteral("Couldn't write ") + path, errno));

    const QByteArray prefix = QFile::encodeName(QFileInfo(path).absolutePath()) + "/."
        + QFile::encodeName(QFileInfo(path).fileName()) + ".";
    QByteArray temp;
    int fd = -1;
    // Only a name already taken, which O_EXCL reports as EEXIST, leads to another random one; any
    // other error ends the loop.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        // A new file gets the mode the umask leaves; a replaced one gets its old mode below.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Result<>::failure(systemError(QStringLiteral("Couldn't create a file beside ") + path, errno));
    auto fail = [&](const QString &what) {
        // Saved first, since close and unlink may overwrite it.
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return Result<>::failure(systemError(what, error));
    };
    if (!writeAll(fd, bytes))
        return fail(QStringLiteral("Couldn't write ") + path);
    if (existed) {
        // Owner first: changing it may clear set-id bits, which the mode then restores.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
            return fail(QStringLiteral("Couldn't keep the owner of ") + path);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(QStringLiteral("Couldn't keep the permissions of ") + path);
    }
    // The data must be on disk before the rename, or a crash could leave the path naming
    // incomplete content.
    if (::fsync(fd) != 0)
        return fail(QStringLiteral("Couldn't write ") + path);
    // The descriptor is given up here, so the two failures from here on clean up without calling
    // fail, which would close it again.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return Result<>::failure(systemError(QStringLiteral("Couldn't write ") + path, error));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return Result<>::failure(systemError(QStringLiteral("Couldn't replace ") + path, error));
    }
    return Result<>::success();
}

} // namespace KeptFile
