#include "platform/files/file_locks.h"
#include "platform/files/whole_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

LockedFile::~LockedFile() = default;
FileLocks::~FileLocks() = default;

namespace {

class FlockedFile final : public LockedFile
{
public:
    FlockedFile(int fd, bool writable)
        : m_fd(fd)
        , m_writable(writable)
    { }
    ~FlockedFile() override
    {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    std::optional<FileIdentity> identity() const override
    {
        struct stat st;
        if (::fstat(m_fd, &st) != 0)
            return std::nullopt;
        return FileIdentity {quint64(st.st_ino), quint64(st.st_size)};
    }
    QByteArray read(quint64 offset, quint64 length) override
    {
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        const ssize_t n = ::pread(m_fd, bytes.data(), size_t(bytes.size()), off_t(offset));
        bytes.resize(n > 0 ? qsizetype(n) : 0);
        return bytes;
    }
    bool isWritable() const override { return m_writable; }
    bool truncate() override { return m_writable && ::ftruncate(m_fd, 0) == 0; }

private:
    int m_fd;
    bool m_writable;
};

class SystemFileLocks final : public FileLocks
{
public:
    Attempt tryLock(const QString &path) override
    {
        // Only a regular file: a pipe or a device in its place would block or never end.
        bool writable = true;
        WholeFile::Opened opened = WholeFile::open(path, -1, WholeFile::Access::readWrite);
        if (opened.outcome == WholeFile::Outcome::failed) {
            writable = false;
            opened = WholeFile::open(path, -1);
        }
        if (opened.outcome != WholeFile::Outcome::opened)
            return {Outcome::unavailable, nullptr};
        const int fd = opened.file.release();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return {Outcome::busy, nullptr};
        }
        return {Outcome::locked, std::make_unique<FlockedFile>(fd, writable)};
    }
    std::optional<FileIdentity> identify(const QString &path) const override
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return std::nullopt;
        return FileIdentity {quint64(st.st_ino), quint64(st.st_size)};
    }
};

} // namespace

FileLocks &FileLocks::system()
{
    static SystemFileLocks locks;
    return locks;
}

QString FileLocks::shellAppendLine(const QString &quotedPath, int waitSeconds)
{
    return QStringLiteral("e=$(cat); ( flock -w %1 9 || exit 0; printf '%s\\n' \"$e\" >&9 ) 2>/dev/null 9>>")
               .arg(waitSeconds)
        + quotedPath;
}
