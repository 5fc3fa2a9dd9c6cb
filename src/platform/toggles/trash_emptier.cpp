#include "platform/toggles/trash_emptier.h"

#include "platform/files/whole_file.h"
#include "platform/worker/area_worker.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using WholeFile::OpenFile;

// Deeper than this, a trashed tree is left (one descriptor is held per level).
constexpr int kMaxDepth = 256;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder at name inside dirFd (or at a path, with AT_FDCWD); a link at the name is not followed.
OpenFile openFolder(int dirFd, const char *name)
{
    return OpenFile(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// The names in an open folder, read before anything in it is removed.
std::vector<std::string> entries(int dirFd, int *error)
{
    std::vector<std::string> names;
    const int fd = ::dup(dirFd);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        *error = errno;
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    *error = errno;
    ::closedir(dir);
    return names;
}

// Removes name inside dirFd and, for a folder, all it holds; every step is relative to a folder
// already open, so a link is removed itself and never leads out. The first error is kept.
bool removeTree(int dirFd, const char *name, int depth, QString *error)
{
    if (::unlinkat(dirFd, name, 0) == 0)
        return true;
    const int unlinkError = errno;
    if (unlinkError != EISDIR && unlinkError != EPERM) {
        *error = systemError(unlinkError);
        return false;
    }
    if (depth >= kMaxDepth) {
        *error = QStringLiteral("nested too deeply");
        return false;
    }
    const OpenFile folder = openFolder(dirFd, name);
    if (!folder.isOpen()) {
        *error = systemError(errno == ENOTDIR ? unlinkError : errno);
        return false;
    }
    int listError = 0;
    bool ok = true;
    for (const std::string &entry : entries(folder.fd(), &listError))
        ok = removeTree(folder.fd(), entry.c_str(), depth + 1, error) && ok;
    if (listError != 0 && ok) {
        *error = systemError(listError);
        ok = false;
    }
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0) {
        if (ok)
            *error = systemError(errno);
        return false;
    }
    return ok;
}

// Empties the folder at name inside the trash; a name that is no real folder is left alone.
void emptyFolder(int trashFd, const char *name, const QString &path, QStringList &failures)
{
    const OpenFile folder = openFolder(trashFd, name);
    if (!folder.isOpen())
        return;
    int listError = 0;
    for (const std::string &entry : entries(folder.fd(), &listError)) {
        QString error;
        if (!removeTree(folder.fd(), entry.c_str(), 0, &error))
            failures << path + QLatin1Char('/') + QFile::decodeName(entry.c_str()) + QStringLiteral(": ") + error;
    }
    if (listError != 0)
        failures << path + QStringLiteral(": ") + systemError(listError);
}

struct Trash
{
    QString path;
    OpenFile folder;
    dev_t device = 0;
    ino_t inode = 0;
};

// The trash folders that may be emptied, open. Each is checked on the folder opened, not on its
// path: a real folder (never a link), owned by the user; a shared $top/.Trash must also be a real
// folder with the sticky bit, so other users cannot swap the user's folder inside it.
std::vector<Trash> openTrashes(const TrashEmptier::Places &places)
{
    std::vector<Trash> out;
    auto add = [&](OpenFile folder, const QString &path) {
        struct stat st
        {
        };
        if (!folder.isOpen() || ::fstat(folder.fd(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != places.uid)
            return;
        for (const Trash &t : out)
            if (t.device == st.st_dev && t.inode == st.st_ino)
                return;
        out.push_back({QDir::cleanPath(path), std::move(folder), st.st_dev, st.st_ino});
    };
    add(openFolder(AT_FDCWD, QFile::encodeName(places.homeTrash).constData()), places.homeTrash);
    const QStringList tops = places.volumeTops ? places.volumeTops() : QStringList();
    const QByteArray uid = QByteArray::number(places.uid);
    for (const QString &top : tops) {
        // The mount point itself may be reached through links; what lies inside may not.
        const OpenFile root(
            ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        if (!root.isOpen())
            continue;
        const OpenFile shared = openFolder(root.fd(), ".Trash");
        struct stat st
        {
        };
        if (shared.isOpen() && ::fstat(shared.fd(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
            add(openFolder(shared.fd(), uid.constData()), top + QStringLiteral("/.Trash/") + QString::fromLatin1(uid));
        add(openFolder(root.fd(), (".Trash-" + uid).constData()),
            top + QStringLiteral("/.Trash-") + QString::fromLatin1(uid));
    }
    return out;
}

} // namespace

TrashEmptier::TrashEmptier(Places places, QObject *parent)
    : ToggleBackend(parent)
    , m_places(std::move(places))
{ }

TrashEmptier::~TrashEmptier() = default;

TrashEmptier::Places TrashEmptier::systemPlaces()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return {dataHome + QStringLiteral("/Trash"),
        [] {
            QStringList tops;
            for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
                if (volume.isValid() && volume.isReady())
                    tops << volume.rootPath();
            return tops;
        },
        uint(::getuid())};
}

QStringList TrashEmptier::trashFolders(const Places &places)
{
    QStringList out;
    for (const Trash &trash : openTrashes(places))
        out << trash.path;
    return out;
}

QStringList TrashEmptier::emptyNow(const Places &places)
{
    QStringList failures;
    for (const Trash &trash : openTrashes(places)) {
        const int fd = trash.folder.fd();
        emptyFolder(fd, "files", trash.path + QStringLiteral("/files"), failures);
        emptyFolder(fd, "info", trash.path + QStringLiteral("/info"), failures);
        emptyFolder(fd, "expunged", trash.path + QStringLiteral("/expunged"), failures);
        struct stat st
        {
        };
        if (::fstatat(fd, "directorysizes", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd, "directorysizes", 0);
    }
    return failures;
}

void TrashEmptier::trigger(const QString &, Done done)
{
    if (!m_worker)
        m_worker = std::make_unique<AreaWorker>(QStringLiteral("trash"));
    const Places places = m_places;
    m_worker->run<QStringList>([places] { return emptyNow(places); }, this,
        [done](QStringList failures) {
            if (failures.isEmpty())
                done(ToggleOutcome::ok());
            else
                done(ToggleOutcome::failed(
                    QStringLiteral("%1 not deleted, first %2").arg(failures.size()).arg(failures.first())));
        });
}
