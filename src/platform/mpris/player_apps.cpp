#include "platform/mpris/player_apps.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QStringList envDirs(const char *name, const QStringList &fallback)
{
    const QString value = qEnvironmentVariable(name);
    QStringList dirs = value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs.isEmpty() ? fallback : dirs;
}

// The mimeapps.list files in the order the XDG rules read them (the first match wins).
QStringList mimeappsFiles()
{
    QStringList files;
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    files << configHome + QStringLiteral("/mimeapps.list");
    for (const QString &d : envDirs("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")}))
        files << d + QStringLiteral("/mimeapps.list");
    files << dataHome + QStringLiteral("/applications/mimeapps.list");
    const QStringList dataDirs
        = envDirs("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    for (const QString &d : dataDirs)
        files << d + QStringLiteral("/applications/mimeapps.list");
    for (const QString &d : dataDirs)
        files << d + QStringLiteral("/applications/defaults.list");
    return files;
}

// The desktop ids listed for a MIME type in one file's default section.
QStringList defaultsIn(const QString &file, const QString &mime)
{
    constexpr qint64 kMaxBytes = 4 * 1024 * 1024; // some hundred kilobytes on a busy desktop
    const WholeFile::Read read = WholeFile::read(file, kMaxBytes);
    if (!read)
        return {};
    bool inDefaults = false;
    for (const QByteArray &raw : read.bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inDefaults = line == QLatin1String("[Default Applications]");
            continue;
        }
        if (!inDefaults)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == mime)
            return line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

} // namespace

namespace PlayerApps {

QStringList spotifyIds()
{
    return {QStringLiteral("spotify"), QStringLiteral("com.spotify.Client"), QStringLiteral("spotify_spotify")};
}

std::optional<QString> findDesktopEntry(const QStringList &ids)
{
    for (QString id : ids) {
        id = id.trimmed();
        if (id.isEmpty() || id.contains(QLatin1Char('/')))
            continue;
        if (!id.endsWith(QLatin1String(".desktop")))
            id += QLatin1String(".desktop");
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> desktopEntryName(const QString &id)
{
    const std::optional<QString> file = findDesktopEntry({id});
    if (!file)
        return std::nullopt;
    constexpr qint64 kMaxBytes = 256 * 1024;
    const WholeFile::Read read = WholeFile::read(*file, kMaxBytes);
    if (!read)
        return std::nullopt;
    bool inEntry = false;
    for (const QByteArray &raw : read.bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            if (inEntry)
                break; // only the main group names the application
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Name")) {
            const QString name = line.mid(eq + 1).trimmed().left(200);
            if (!name.isEmpty())
                return name;
        }
    }
    return std::nullopt;
}

std::optional<QString> defaultAudioApp()
{
    static const QStringList mimes = {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-vorbis+ogg"),
        QStringLiteral("audio/ogg"), QStringLiteral("audio/flac")};
    const QStringList files = mimeappsFiles();
    for (const QString &mime : mimes) {
        for (const QString &file : files) {
            for (const QString &id : defaultsIn(file, mime)) {
                if (auto path = findDesktopEntry({id}))
                    return path;
            }
        }
    }
    return std::nullopt;
}

} // namespace PlayerApps
