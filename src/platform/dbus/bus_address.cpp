#include "platform/dbus/bus_address.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <optional>
#include <sys/stat.h>

namespace BusAddress {

namespace {

// %xx escapes decoded; nothing for a value with a broken escape.
std::optional<QString> unescaped(const QString &value)
{
    QByteArray bytes;
    const QByteArray raw = value.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != '%') {
            bytes += raw.at(i);
            continue;
        }
        bool ok = false;
        const int code = i + 2 < raw.size() ? raw.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok)
            return std::nullopt;
        bytes += char(code);
        i += 2;
    }
    return QString::fromUtf8(bytes);
}

} // namespace

QString socketPath(const QString &address)
{
    for (const QString &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0 || entry.left(colon) != QLatin1String("unix"))
            continue;
        for (const QString &pair : entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!pair.startsWith(QLatin1String("path=")))
                continue;
            const auto path = unescaped(pair.mid(5));
            if (path && QDir::isAbsolutePath(*path))
                return *path;
        }
    }
    return {};
}

QString withoutGuid(const QString &address)
{
    QStringList entries;
    for (const QString &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            entries << entry;
            continue;
        }
        QStringList kept;
        for (const QString &pair : entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!pair.startsWith(QLatin1String("guid=")))
                kept << pair;
        entries << entry.left(colon + 1) + kept.join(QLatin1Char(','));
    }
    return entries.join(QLatin1Char(';'));
}

QString sessionFromEnvironment()
{
    const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!named.isEmpty())
        return named;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(runtime))
        return {};
    // Where the user's bus listens on a systemd desktop, as the bus library itself looks.
    const QString socket = runtime + QStringLiteral("/bus");
    if (!isSocket(socket))
        return {};
    QString escaped;
    for (const char c : QFile::encodeName(socket)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || QByteArrayView("-_/.\\*").contains(c);
        escaped += plain ? QString(QLatin1Char(c)) : QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("unix:path=") + escaped;
}

bool isSocket(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace BusAddress
