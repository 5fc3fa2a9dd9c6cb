#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {
namespace {

// Remembers the paths whose last write failed; true for a failure that is new.
bool isNewFailure(const QString &path, bool failed)
{
    struct Failing
    {
        QMutex mutex;
        QSet<QString> paths;
    };
    // Never destroyed: the save that runs while exit() ends the process writes after the
    // function-local objects made since its start are gone.
    static auto *const failing = new Failing;
    const QMutexLocker lock(&failing->mutex);
    if (!failed) {
        failing->paths.remove(path);
        return false;
    }
    if (failing->paths.contains(path))
        return false;
    failing->paths.insert(path);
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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Stamp stampFrom(const struct stat &st)
{
    return Stamp {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket, not a file");
    return QStringLiteral("is not a regular file");
}

QString tooLarge(qint64 maxBytes)
{
    return QStringLiteral("is larger than %1 bytes").arg(maxBytes);
}

// A save's temporary: ".<file name>.velmora-save-" and six characters of kTemporaryAlphabet,
// beside the file. The leading dot and the app's mark make it a name no user gives a file, so
// the sweep can tell a cut-short save from a user's "tasks.json.backup".
const QByteArray kTemporaryMark = QByteArrayLiteral(".velmora-save-");
constexpr qsizetype kTemporaryRandom = 6;
constexpr char kTemporaryAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QByteArray temporaryPrefix(const QByteArray &fileName)
{
    return '.' + fileName + kTemporaryMark;
}

// The store's name when name is one of its saves' temporaries; nothing otherwise.
std::optional<QByteArray> storeOfTemporary(const QByteArray &name)
{
    const qsizetype mark = name.lastIndexOf(kTemporaryMark);
    if (!name.startsWith('.') || mark <= 1 || name.size() != mark + kTemporaryMark.size() + kTemporaryRandom)
        return std::nullopt;
    const QByteArray random = name.right(kTemporaryRandom);
    const bool generated = std::all_of(random.cbegin(), random.cend(),
        [](char c) { return std::strchr(kTemporaryAlphabet, c) != nullptr && c != '\0'; });
    if (!generated)
        return std::nullopt;
    return name.mid(1, mark - 1);
}

// The file a save replaces: path itself, or the file its links lead to, so the link stays.
QByteArray replacedFile(const QByteArray &path)
{
    QByteArray target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st
        {
        };
        if (::lstat(target.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        QByteArray link(qsizetype(PATH_MAX), Qt::Uninitialized);
        const ssize_t n = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (n <= 0 || n >= link.size())
            return target;
        link.truncate(qsizetype(n));
        if (!link.startsWith('/')) {
            const qsizetype slash = target.lastIndexOf('/');
            link = (slash < 0 ? QByteArray() : target.left(slash + 1)) + link;
        }
        target = link;
    }
    return target;
}

// Writes all of bytes, through short writes and interruptions; 0 or the error.
int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// Why another program's file at target may not be replaced; empty when it may.
QString refusal(const QByteArray &target)
{
    struct stat st
    {
    };
    if (::stat(target.constData(), &st) != 0)
        return errno == ENOENT ? QString() : systemError(errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    // A file its owner made read-only stays unchanged, as a write in place would leave it.
    if (::access(target.constData(), W_OK) != 0)
        return systemError(errno);
    return {};
}

// Gives the temporary the replaced file's permissions, and for another program's file its owner
// and group where this process may set them; 0, or the error that refuses the save.
int keepOwnership(int fd, const struct stat &existing, Owner owner)
{
    if (owner == Owner::app) {
        (void)::fchmod(fd, existing.st_mode & 07777);
        return 0;
    }
    // Owner first: changing it may clear set-id bits, which the mode then restores.
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 && errno != EPERM)
        return errno;
    if (::fchmod(fd, existing.st_mode & 07777) != 0)
        return errno;
    return 0;
}

// Opens a new temporary beside target, with the target's ownership when it exists (see
// keepOwnership); -1 with errno set when it cannot be made or given it.
int createTemporary(const QByteArray &target, Owner owner, QByteArray *name)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray prefix = folder + temporaryPrefix(slash < 0 ? target : target.mid(slash + 1));
    struct stat existing
    {
    };
    const bool exists = ::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = prefix;
        for (qsizetype i = 0; i < kTemporaryRandom; ++i)
            candidate += kTemporaryAlphabet[QRandomGenerator::global()->bounded(int(sizeof kTemporaryAlphabet - 1))];
        int fd = -1;
        do
            fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0 && exists) {
            if (const int error = keepOwnership(fd, existing, owner); error != 0) {
                ::close(fd);
                ::unlink(candidate.constData());
                errno = error;
                return -1;
            }
        }
        if (fd >= 0)
            *name = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// A new temporary beside target holding bytes and put on the disk, so that once it takes the
// file's place a crash never leaves an empty file; *written, when asked for, is taken from the
// file written. 0, or the error, and then nothing is left behind.
int writeTemporary(const QByteArray &target, Owner owner, const QByteArray &bytes, QByteArray *name, Stamp *written)
{
    const int fd = createTemporary(target, owner, name);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    struct stat st
    {
    };
    if (error == 0 && written) {
        if (::fstat(fd, &st) == 0)
            *written = stampFrom(st);
        else
            error = errno;
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        ::unlink(name->constData());
    return error;
}

// A write of path that ended with error (0: none): logged when it is the first of a run of
// failures.
Result<> reported(const QString &path, int error)
{
    const QString reason = error == 0 ? QString() : systemError(error);
    if (isNewFailure(path, error != 0))
        qWarning("cannot save %s (%s); the last saved copy stays", qPrintable(path), qPrintable(reason));
    if (error != 0)
        return Result<>::failure(reason);
    return Result<>::success();
}

// Moves what is at from aside as the file named is kept aside (see keepAside()).
Result<QString> keepAsideAs(const QByteArray &from, const QString &named, const QDateTime &at)
{
    const QString base = named + QStringLiteral(".corrupt-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    int error = 0;
    for (int n = 1; n <= 1000; ++n) {
        const QString aside = n == 1 ? base : base + u'-' + QString::number(n);
        error = renameNoReplace(from, QFile::encodeName(aside));
        if (error == 0)
            return aside;
        if (error != EEXIST && error != ENOTEMPTY)
            break;
    }
    return Result<QString>::failure(systemError(error));
}

} // namespace

std::optional<Stamp> stampAt(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return stampFrom(st);
}

std::optional<Stamp> stampOf(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return stampFrom(st);
}

Result<QString> writeNew(const QString &folder, const QString &stem, const QString &extension, const QByteArray &bytes,
    const std::function<bool(const QString &path)> &skip)
{
    for (int n = 1; n <= kMaxNumbered; ++n) {
        const QString name
            = n == 1 ? stem + u'.' + extension : QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension);
        const QString path = QDir::cleanPath(folder + u'/' + name);
        if (skip && skip(path))
            continue;
        const QByteArray native = QFile::encodeName(path);
        int fd = -1;
        do
            fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Result<QString>::failure(systemError(errno));
        int error = writeAll(fd, bytes);
        if (::close(fd) != 0 && error == 0 && errno != EINTR)
            error = errno;
        if (error != 0) {
            // Only the file made here is removed.
            ::unlink(native.constData());
            return Result<QString>::failure(systemError(error));
        }
        return path;
    }
    return Result<QString>::failure(QStringLiteral("no free name for %1.%2").arg(stem, extension));
}

OpenFile &OpenFile::operator=(OpenFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Opened open(const QString &path, qint64 maxBytes, Access access)
{
    return openNative(QFile::encodeName(path), maxBytes, access);
}

Opened openNative(const QByteArray &native, qint64 maxBytes, Access access)
{
    Opened out;
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would wait forever.
    const int flags = (access == Access::readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    do
        fd = ::open(native.constData(), flags);
    while (fd < 0 && errno == EINTR);
    struct stat st
    {
    };
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            out.outcome = Outcome::missing;
            return out;
        }
        // A folder opened for writing, or a device that refuses a reader that won't wait.
        if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            out.outcome = S_ISDIR(st.st_mode) ? Outcome::failed : Outcome::refused;
            out.error = notRegular(st.st_mode);
            return out;
        }
        out.error = systemError(error);
        return out;
    }
    OpenFile file(fd);
    // Checked on what was opened, so a file swapped in after a look at the path counts too.
    if (::fstat(fd, &st) != 0) {
        out.error = systemError(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder is what it always was to the stores, a file that cannot be read: left where it
        // is. Anything else may be moved aside as undecodable.
        out.outcome = S_ISDIR(st.st_mode) ? Outcome::failed : Outcome::refused;
        out.error = notRegular(st.st_mode);
        return out;
    }
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        out.outcome = Outcome::tooLarge;
        out.error = tooLarge(maxBytes);
        return out;
    }
    // A regular file never blocks; the flag would only surprise whoever reads or locks it.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out.outcome = Outcome::opened;
    out.file = std::move(file);
    out.size = qint64(st.st_size);
    return out;
}

Read read(const QString &path, qint64 maxBytes)
{
    return readNative(QFile::encodeName(path), maxBytes);
}

Read readNative(const QByteArray &path, qint64 maxBytes)
{
    maxBytes = std::max<qint64>(maxBytes, 0);
    return read(openNative(path, maxBytes), maxBytes);
}

Read read(const Opened &opened, qint64 maxBytes)
{
    maxBytes = std::max<qint64>(maxBytes, 0);
    Read out;
    out.outcome = opened.outcome;
    out.error = opened.error;
    if (opened.outcome != Outcome::opened)
        return out;
    // One byte past the limit tells a file that grew while it was read.
    const qint64 cap = maxBytes + 1;
    QByteArray bytes(qsizetype(std::min(cap, std::max<qint64>(opened.size + 1, 4096))), Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have >= cap)
                break;
            bytes.resize(qsizetype(std::min(cap, have * 2)));
        }
        const ssize_t n = ::read(opened.file.fd(), bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.outcome = Outcome::failed;
            out.error = systemError(errno);
            return out;
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > maxBytes) {
        out.outcome = Outcome::tooLarge;
        out.error = tooLarge(maxBytes);
        return out;
    }
    bytes.truncate(qsizetype(have));
    out.bytes = std::move(bytes);
    return out;
}

int removeLeftovers(const QString &path, qint64 olderThanMs)
{
    // The store's own folder and name, also where the store is a link: a save killed while it
    // wrote through the link may leave its temporary beside the link's target, in a folder that
    // is not the app's, and there nothing is removed.
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    return removeLeftovers(
        info.absolutePath(), [&name](QStringView storeName) { return QFile::encodeName(storeName.toString()) == name; },
        olderThanMs);
}

int removeLeftovers(
    const QString &folder, const std::function<bool(QStringView storeName)> &isStore, qint64 olderThanMs)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const uid_t user = ::geteuid();
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const std::optional<QByteArray> store = storeOfTemporary(QByteArray(entry->d_name));
        if (!store || !isStore(QFile::decodeName(*store)))
            continue;
        struct stat st
        {
        };
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user)
            continue;
        const qint64 writtenMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        if (nowMs - writtenMs <= olderThanMs)
            continue;
        // Relative to the folder opened above, and never through a link: whatever sits at the
        // name now is removed itself, not what it may point to.
        if (::unlinkat(fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

Result<QString> keepAside(const QString &path, const QDateTime &at)
{
    return keepAsideAs(QFile::encodeName(path), path, at);
}

Result<> replace(const QString &path, const QByteArray &bytes, Owner owner)
{
    const QByteArray target = replacedFile(QFile::encodeName(path));
    if (owner == Owner::someoneElse)
        if (const QString refused = refusal(target); !refused.isEmpty())
            return Result<>::failure(refused);
    QByteArray temporary;
    int error = writeTemporary(target, owner, bytes, &temporary, nullptr);
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
        ::unlink(temporary.constData());
    }
    return reported(path, error);
}

Replacement::Replacement(QString path, QByteArray target, QByteArray temporary, Stamp written)
    : m_path(std::move(path))
    , m_target(std::move(target))
    , m_temporary(std::move(temporary))
    , m_written(written)
{ }

Replacement::Replacement(Replacement &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_target(std::move(other.m_target))
    , m_temporary(std::move(other.m_temporary))
    , m_written(other.m_written)
    , m_holdsWritten(std::exchange(other.m_holdsWritten, false))
{ }

Replacement::~Replacement()
{
    if (m_holdsWritten)
        ::unlink(m_temporary.constData());
}

Result<Replacement> Replacement::write(const QString &path, const QByteArray &bytes)
{
    QByteArray target = replacedFile(QFile::encodeName(path));
    QByteArray temporary;
    Stamp written;
    if (const int error = writeTemporary(target, Owner::app, bytes, &temporary, &written); error != 0)
        return Result<Replacement>::failure(reported(path, error).error());
    return Replacement(path, std::move(target), std::move(temporary), written);
}

Result<Replacement::Placed> Replacement::place()
{
    int error = EEXIST;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, m_target.constData(), RENAME_EXCHANGE) == 0) {
            m_holdsWritten = false;
            (void)reported(m_path, 0);
            return Placed::exchanged;
        }
        error = errno;
        if (error == EINVAL || error == ENOSYS)
            return Placed::unsupported;
        if (error != ENOENT)
            break;
        // Nothing in place (any more): put there, unless a file came meanwhile.
        error = renameNoReplace(m_temporary, m_target);
        if (error == 0) {
            m_holdsWritten = false;
            (void)reported(m_path, 0);
            return Placed::intoEmpty;
        }
        if (error != EEXIST)
            break;
    }
    return Result<Placed>::failure(reported(m_path, error).error());
}

Result<> Replacement::renameOver()
{
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        return reported(m_path, errno);
    m_holdsWritten = false;
    return reported(m_path, 0);
}

std::optional<Stamp> Replacement::displacedStamp() const
{
    struct stat st
    {
    };
    if (::lstat(m_temporary.constData(), &st) != 0)
        return std::nullopt;
    return stampFrom(st);
}

Opened Replacement::openDisplaced(qint64 maxBytes) const
{
    struct stat st
    {
    };
    if (::lstat(m_temporary.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        Opened out;
        out.outcome = Outcome::refused;
        out.error = QStringLiteral("is a link");
        return out;
    }
    return openNative(m_temporary, maxBytes);
}

Result<bool> Replacement::putBack()
{
    if (::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, m_target.constData(), RENAME_EXCHANGE) != 0)
        return Result<bool>::failure(systemError(errno));
    m_holdsWritten = displacedStamp() == m_written;
    return m_holdsWritten;
}

void Replacement::removeDisplaced()
{
    if (!m_holdsWritten)
        ::unlink(m_temporary.constData());
}

Result<QString> Replacement::keepAside(const QDateTime &at)
{
    const Result<QString> aside = keepAsideAs(m_temporary, QFile::decodeName(m_target), at);
    if (!aside)
        return Result<QString>::failure(
            QStringLiteral("%1; it stays as %2").arg(aside.error(), QFile::decodeName(m_temporary)));
    return aside;
}

} // namespace WholeFile
