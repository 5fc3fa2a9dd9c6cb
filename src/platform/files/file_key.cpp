#include "platform/files/file_key.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>

namespace {

// Far coarser than any file system's time stamps.
constexpr qint64 kSettledNs = 2'000'000'000;

} // namespace

std::optional<FileKey> FileKey::of(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileKey {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

bool FileKey::settled() const
{
    // Against the time stamps the file system wrote, which follow the wall clock.
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    return nowNs - modifiedNs > kSettledNs;
}
