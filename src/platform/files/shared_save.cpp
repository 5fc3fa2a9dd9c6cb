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

Result<> SharedSave::save(const Merge &merge)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    const FolderLock lock(folder);
    const std::optional<Stamp> now = stamp();
    std::optional<QByteArray> fresh;
    if (!m_known || now != m_seen) {
        WholeFile::Read read = WholeFile::read(m_path, m_maxBytes);
        // A file gone or unreadable is not merged with: what this copy holds is written, as it
        // always was (merging with nothing would drop what this copy read before).
        if (read)
            fresh = std::move(read.bytes);
    }
    const Result<> written = WholeFile::replace(m_path, merge(fresh));
    if (written) {
        m_seen = stamp();
        m_known = true;
    }
    return written;
}
