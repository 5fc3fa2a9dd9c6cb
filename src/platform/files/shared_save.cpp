#include "platform/files/shared_save.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_stopWaiting {false};

// The folder's lock, held while the object lives. The folder rather than the file: a save
// replaces the file by a rename, so a lock on the file would be on the old one. Never waits
// for ever: a copy that holds it for longer than any save takes is not waited for, and once
// the app quits a lock that is not free at once is not waited for at all.
class FolderLock final
{
public:
    explicit FolderLock(const QString &folder)
    {
        const QByteArray native = QFile::encodeName(folder);
        do
            m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= SharedSave::kLockWaitMs
                || g_stopWaiting.load(std::memory_order_relaxed)) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            QThread::msleep(5);
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

void SharedSave::stopWaitingForLocks()
{
    g_stopWaiting.store(true, std::memory_order_relaxed);
}

void SharedSave::waitForLocksAgain()
{
    g_stopWaiting.store(false, std::memory_order_relaxed);
}

SharedSave::SharedSave(QString path, qint64 maxBytes)
    : m_path(std::move(path))
    , m_maxBytes(maxBytes)
{ }

std::optional<SharedSave::Stamp> SharedSave::stamp() const
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return std::nullopt;
    return Stamp {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void SharedSave::noteLoading()
{
    // Taken before the read: a save in between makes the next save read again, never miss it.
    m_seen = stamp();
    m_known = true;
}

Result<> SharedSave::save(const Merge &merge, const Unusable &unusable)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    const FolderLock lock(folder);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Taken before the read, and compared again before anything is moved or replaced.
        const std::optional<Stamp> before = stamp();
        std::optional<QByteArray> fresh;
        WholeFile::Outcome outcome = WholeFile::Outcome::missing;
        QString unusableWhy;
        if (!m_known || before != m_seen) {
            WholeFile::Read read = WholeFile::read(m_path, m_maxBytes);
            outcome = read.outcome;
            if (read)
                fresh = std::move(read.bytes);
            else if (read.outcome != WholeFile::Outcome::missing)
                unusableWhy = read.error;
        }
        std::optional<QByteArray> bytes;
        if (unusableWhy.isEmpty()) {
            bytes = merge(fresh);
            if (!bytes && !fresh)
                return Result<>::failure(QStringLiteral("%1: nothing to write").arg(m_path));
            if (!bytes)
                unusableWhy = QStringLiteral("its content does not decode");
        }
        if (!bytes) {
            if (stamp() != before)
                continue; // changed since it was read: read again
            if (!unusable(outcome, unusableWhy))
                return Result<>::failure(QStringLiteral("%1 %2; it is left as it is").arg(m_path, unusableWhy));
            // Moved away: nothing is at the path as far as this copy knows, and the next round
            // writes this copy's own content there, or merges with what appeared meanwhile.
            m_seen = std::nullopt;
            m_known = true;
            continue;
        }
        bool changed = false;
        const Result<> written = WholeFile::replace(
            m_path, *bytes, [&] { return stamp() == before; }, &changed);
        if (changed)
            continue;
        if (written) {
            m_seen = stamp();
            m_known = true;
        }
        return written;
    }
    return Result<>::failure(QStringLiteral("%1 kept changing while it was saved").arg(m_path));
}
