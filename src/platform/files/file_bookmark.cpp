#include "platform/files/file_bookmark.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace FileBookmark {
namespace {

constexpr quint32 kMagic = 0x564d424b; // "VMBK"
constexpr quint8 kVersion = 1;

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool hasBirth = false;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;

    [[nodiscard]] bool sameFile(const Identity &other) const
    {
        return hasBirth && other.hasBirth && device == other.device && inode == other.inode
            && birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
    }
};

struct Record
{
    QByteArray path;
    Identity identity;
};

// Follows symbolic links, as opening the file would.
std::optional<Identity> identityOf(const QByteArray &path)
{
    struct statx st
    {
    };
    if (statx(AT_FDCWD, path.constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    Identity id;
    id.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    id.inode = st.stx_ino;
    id.hasBirth = (st.stx_mask & STATX_BTIME) != 0;
    if (id.hasBirth) {
        id.birthSeconds = st.stx_btime.tv_sec;
        id.birthNanoseconds = st.stx_btime.tv_nsec;
    }
    return id;
}

bool exists(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0;
}

std::optional<Record> decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 magic = 0;
    quint8 version = 0;
    in >> magic >> version;
    if (magic != kMagic || version != kVersion)
        return std::nullopt;
    Record r;
    quint8 hasBirth = 0;
    in >> r.path >> r.identity.device >> r.identity.inode >> hasBirth >> r.identity.birthSeconds
        >> r.identity.birthNanoseconds;
    if (in.status() != QDataStream::Ok || r.path.isEmpty() || !r.path.startsWith('/'))
        return std::nullopt;
    r.identity.hasBirth = hasBirth != 0;
    return r;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

std::optional<QByteArray> create(const QString &absolutePath)
{
    const QByteArray path = QFile::encodeName(absolutePath);
    if (path.isEmpty() || !path.startsWith('/'))
        return std::nullopt;
    const std::optional<Identity> id = identityOf(path);
    if (!id)
        return std::nullopt;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << kMagic << kVersion << path << id->device << id->inode << quint8(id->hasBirth ? 1 : 0) << id->birthSeconds
        << id->birthNanoseconds;
    return bytes;
}

std::optional<QString> resolve(const QByteArray &bytes)
{
    const std::optional<Record> record = decode(bytes);
    if (!record)
        return std::nullopt;
    if (exists(record->path))
        return QFile::decodeName(record->path);
    if (!record->identity.hasBirth)
        return std::nullopt;
    // Renamed within its folder: the same device, inode and birth time under another name.
    const QByteArray folder = folderOf(record->path);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    std::optional<QString> found;
    while (dirent *entry = ::readdir(dir)) {
        if (entry->d_ino != record->identity.inode)
            continue;
        const QByteArray candidate = (folder == "/" ? QByteArray() : folder) + '/' + QByteArray(entry->d_name);
        const std::optional<Identity> id = identityOf(candidate);
        if (id && id->sameFile(record->identity)) {
            found = QFile::decodeName(candidate);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace FileBookmark
