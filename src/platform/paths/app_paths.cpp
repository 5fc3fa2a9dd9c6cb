#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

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
    QFile file(xdgBase("XDG_CONFIG_HOME", ".config") + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString wanted = QStringLiteral("XDG_%1_DIR").arg(QLatin1String(key));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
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

} // namespace

QString installedDataDir()
{
    if (!QCoreApplication::instance())
        return {};
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(VELMORA_DATA_FROM_BIN));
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
