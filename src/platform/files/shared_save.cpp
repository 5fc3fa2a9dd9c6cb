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

void SharedSave::noteLoading()
{
    // Taken before the read: a save in between makes the next save read again, never miss it.
    m_seen = WholeFile::stampAt(m_path);
    m_known = true;
}

// What a save has taken in so far: the bytes merge made, and the file they were made over, held
// open so that its inode number passes to no other file while the save runs.
struct SharedSave::Taken
{
    std::optional<QByteArray> bytes; // none until made, or when they must be made again
    std::optional<Stamp> over; // none: there was no file
    WholeFile::OpenFile held;
    Round round = Round::first;
};

Result<> SharedSave::save(const QDateTime &at, const Merge &merge, const Unusable &unusable, const Kept &kept)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    const FolderLock lock(folder);
    Taken taken;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        WholeFile::Opened opened = WholeFile::open(m_path, m_maxBytes);
        const std::optional<Stamp> atPath
            = opened.file.isOpen() ? WholeFile::stampOf(opened.file.fd()) : WholeFile::stampAt(m_path);
        if (!taken.bytes || atPath != taken.over) {
            std::optional<QByteArray> fresh;
            WholeFile::Outcome outcome = WholeFile::Outcome::missing;
            QString unusableWhy;
            // The file as this copy last read or wrote it is not read again.
            if (!m_known || atPath != m_seen) {
                WholeFile::Read read = WholeFile::read(opened, m_maxBytes);
                outcome = read.outcome;
                if (read)
                    fresh = std::move(read.bytes);
                else if (read.outcome != WholeFile::Outcome::missing)
                    unusableWhy = read.error;
            }
            taken.bytes.reset();
            if (unusableWhy.isEmpty()) {
                taken.bytes = merge(fresh, taken.round);
                if (!taken.bytes && !fresh)
                    return Result<>::failure(QStringLiteral("%1: nothing to write").arg(m_path));
                if (!taken.bytes)
                    unusableWhy = QStringLiteral("its content does not decode");
            }
            if (!taken.bytes) {
                if (WholeFile::stampAt(m_path) != atPath)
                    continue; // changed since it was read: read again
                if (!unusable(outcome, unusableWhy))
                    return Result<>::failure(QStringLiteral("%1 %2; it is left as it is").arg(m_path, unusableWhy));
                // Kept aside: nothing is at the path as far as this copy knows, and the next
                // round writes this copy's own content there, or merges with what appeared.
                m_seen = std::nullopt;
                m_known = true;
                continue;
            }
            taken.over = atPath;
            taken.held = std::move(opened.file);
        }
        QString why;
        switch (put(taken, at, merge, kept, &why)) {
        case Next::done:
            return Result<>::success();
        case Next::again:
            continue;
        case Next::failed:
            return Result<>::failure(why);
        }
    }
    return Result<>::failure(QStringLiteral("%1 kept changing while it was saved").arg(m_path));
}

SharedSave::Next SharedSave::put(Taken &taken, const QDateTime &at, const Merge &merge, const Kept &kept, QString *why)
{
    using Placed = WholeFile::Replacement::Placed;
    Result<WholeFile::Replacement> made = WholeFile::Replacement::write(m_path, *taken.bytes);
    if (!made) {
        *why = made.error();
        return Next::failed;
    }
    WholeFile::Replacement &next = made.value();
    // Changed while this was written (the disk's time): read again before anything shows. The
    // exchange below catches what changes after this look.
    if (WholeFile::stampAt(m_path) != taken.over)
        return Next::again;
    const Result<Placed> placed = next.place();
    if (!placed) {
        *why = placed.error();
        return Next::failed;
    }
    if (*placed == Placed::unsupported) {
        // A file system that exchanges no names (some network and FUSE ones): checked above, then
        // renamed over, two steps. What another program writes between the two is lost, and only
        // that: what it writes after the rename is read at the next save, the stamp kept being
        // the file written's.
        if (const Result<> renamed = next.renameOver(); !renamed) {
            *why = renamed.error();
            return Next::failed;
        }
    } else if (*placed == Placed::exchanged) {
        if (const std::optional<Stamp> displaced = next.displacedStamp(); displaced != taken.over) {
            takeIn(taken, next, displaced, at, merge, kept);
            return Next::again;
        }
        next.removeDisplaced();
    }
    m_seen = next.written();
    m_known = true;
    return Next::done;
}

void SharedSave::takeIn(Taken &taken, WholeFile::Replacement &next, const std::optional<Stamp> &displaced,
    const QDateTime &at, const Merge &merge, const Kept &kept)
{
    // Another program wrote the file after this save looked at it. What it wrote is put back in
    // place at once, so what this save wrote was there only for that moment, and read; the next
    // round writes again, what it read taken in over that.
    taken.round = Round::again;
    WholeFile::Opened theirs = next.openDisplaced(m_maxBytes);
    const Result<bool> back = next.putBack();
    WholeFile::Read read = WholeFile::read(theirs, m_maxBytes);
    if (!back || !*back) {
        // Not put back, or a newer file came in that moment: the newest goes in place, and the
        // one the temporary's name holds then is kept for the user, never removed.
        if (back)
            (void)next.place();
        const Result<QString> aside = next.keepAside(at);
        qWarning("%s was replaced while it was saved; the file it replaced is %s", qPrintable(m_path),
            qPrintable(
                aside ? QStringLiteral("kept as ") + *aside : QStringLiteral("not kept aside: ") + aside.error()));
        if (aside && kept)
            kept(*aside);
    }
    taken.bytes.reset();
    if (read)
        taken.bytes = merge(read.bytes, Round::again);
    if (taken.bytes) {
        taken.over = displaced;
        taken.held = std::move(theirs.file);
    }
    // Otherwise it is read where it is now, and is handled as any file found unusable.
}
