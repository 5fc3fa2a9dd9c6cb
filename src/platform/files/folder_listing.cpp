#include "platform/files/folder_listing.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

std::optional<QList<FolderEntry>> listFolder(const QString &folder, QString *error)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    const int dirFd = ::dirfd(dir);
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QList<FolderEntry> entries;
    for (;;) {
        errno = 0;
        dirent *e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                if (error)
                    *error = QString::fromLocal8Bit(std::strerror(errno));
                ::closedir(dir);
                return std::nullopt;
            }
            break;
        }
        if (e->d_name[0] == '.')
            continue;
        FolderEntry entry;
        entry.name = QFile::decodeName(QByteArray(e->d_name));
        entry.path = prefix + entry.name;
        struct stat st
        {
        };
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.statted = true;
            entry.isFile = S_ISREG(st.st_mode);
            entry.isFolder = S_ISDIR(st.st_mode);
            entry.size = st.st_size;
        }
        entries.append(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}
