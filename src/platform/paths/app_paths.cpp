#include "platform/paths/app_paths.h"
#include "platform/files/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {
namespace {

QString xdgBase(const char *variable, const char *fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return homeDir() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

QString userDir(const char *key, const char *fallbackName)
{
    // user-dirs.dirs lines look like: XDG_DOWNLOAD_DIR="$HOME/Downloads"
    constexpr qint64 kMaxBytes = 64 * 1024; // a dozen lines
    const WholeFile::Read file
        = WholeFile::read(xdgBase("XDG_CONFIG_HOME", ".config") + QStringLiteral("/user-dirs.dirs"), kMaxBytes);
    if (file) {
        const QString wanted = QStringLiteral("XDG_%1_DIR").arg(QLatin1String(key));
        const QStringList lines = QString::fromUtf8(file.bytes).split(QLatin1Char('\n'));
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            if (!line.startsWith(wanted + QLatin1Char('=')))
                continue;
            QString value = line.mid(wanted.size() + 1).trimmed();
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            value.replace(QStringLiteral("$HOME"), homeDir());
            if (QDir::isAbsolutePath(value))
                return QDir::cleanPath(value);
        }
    }
    return homeDir() + QLatin1Char('/') + QLatin1String(fallbackName);
}

// The runtime folder, when it is what the XDG rules promise: a folder of this user's alone.
std::optional<QString> runtimeDir()
{
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return std::nullopt;
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(value).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 077) != 0)
        return std::nullopt;
    return QDir::cleanPath(value);
}

// Makes each missing folder of path below base, closed to others from the start.
bool makeFolders(const QString &base, const QString &relative)
{
    QString path = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

QString installedDataDir()
{
    if (!QCoreApplication::instance())
        return {};
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(VELMORA_DATA_FROM_BIN));
}

QStringList dataSearchDirs()
{
    QStringList dirs {xdgBase("XDG_DATA_HOME", ".local/share")};
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << QDir::cleanPath(dir);
    return dirs;
}

QString iconForDesktop(const QString &name)
{
    return iconForDesktop(name, installedDataDir(), dataSearchDirs());
}

QString iconForDesktop(const QString &name, const QString &dataFolder, const QStringList &searched)
{
    if (dataFolder.isEmpty())
        return name;
    // Compared as the file system resolves them: /usr/share may be reached through a link.
    const auto resolved = [](const QString &path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    const QString folder = resolved(dataFolder);
    for (const QString &dir : searched)
        if (resolved(dir) == folder)
            return name;
    // The sizes the build stages, largest first; servers take a PNG more often than an SVG.
    for (const char *size : {"256x256", "128x128", "48x48"}) {
        const QString file = QStringLiteral("%1/icons/hicolor/%2/apps/%3.png").arg(folder, QLatin1String(size), name);
        if (QFileInfo(file).isFile())
            return QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded());
    }
    const QString scalable = QStringLiteral("%1/icons/hicolor/scalable/apps/%2.svg").arg(folder, name);
    if (QFileInfo(scalable).isFile())
        return QString::fromUtf8(QUrl::fromLocalFile(scalable).toEncoded());
    return name;
}

QString iconThemeDir()
{
    const QString dataFolder = installedDataDir();
    if (dataFolder.isEmpty())
        return {};
    const QString icons = QDir::cleanPath(dataFolder + QStringLiteral("/icons"));
    return QFileInfo(icons + QStringLiteral("/hicolor/index.theme")).isFile() ? icons : QString();
}

std::optional<QString> privateDir(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    // Both end in ".../Velmora/<name>".
    const QString base = runtimeDir().value_or(QFileInfo(cacheDir()).absolutePath());
    const QString relative = QStringLiteral("Velmora/") + name;
    if (!QDir().mkpath(base) || !makeFolders(base, relative))
        return std::nullopt;
    const QString path = base + QLatin1Char('/') + relative;
    // Checked and closed on the opened folder: a link planted at the name is not followed, and
    // what is checked is what is changed.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    const bool ours
        = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!ours)
        return std::nullopt;
    return path;
}

QString homeDir()
{
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(home);
}

QString configDir()
{
    return xdgBase("XDG_CONFIG_HOME", ".config") + QStringLiteral("/Velmora");
}

QString dataDir()
{
    return xdgBase("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Velmora");
}

QString legacyDataDir()
{
    return xdgBase("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Perchkit");
}

QString cacheDir()
{
    return xdgBase("XDG_CACHE_HOME", ".cache") + QStringLiteral("/Velmora");
}

QString downloadsDir()
{
    return userDir("DOWNLOAD", "Downloads");
}

QString desktopDir()
{
    return userDir("DESKTOP", "Desktop");
}

QString picturesDir()
{
    return userDir("PICTURES", "Pictures");
}

} // namespace AppPaths
