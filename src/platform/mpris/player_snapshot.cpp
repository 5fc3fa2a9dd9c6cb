#include "platform/mpris/player_snapshot.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <cmath>
#include <limits>

namespace {

// QtDBus hands nested containers over as a QDBusArgument and a variant inside a variant as a
// QDBusVariant; both are unwrapped into plain Qt values.
QVariant plain(const QVariant &value)
{
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        switch (arg.currentType()) {
        case QDBusArgument::ArrayType:
            if (arg.currentSignature() == QLatin1String("as"))
                return qdbus_cast<QStringList>(arg);
            return {};
        case QDBusArgument::MapType:
            if (arg.currentSignature() == QLatin1String("a{sv}"))
                return qdbus_cast<QVariantMap>(arg);
            return {};
        default:
            return {};
        }
    }
    return value;
}

QString text(const QVariant &raw)
{
    const QVariant v = plain(raw);
    QString s;
    if (v.userType() == QMetaType::QString)
        s = v.toString();
    else if (v.userType() == QMetaType::QStringList)
        s = v.toStringList().join(QStringLiteral(", "));
    return s.left(PlayerSnapshotRead::kMaxText);
}

QStringList textList(const QVariant &raw)
{
    const QVariant v = plain(raw);
    QStringList out;
    if (v.userType() == QMetaType::QStringList)
        out = v.toStringList();
    else if (v.userType() == QMetaType::QString)
        out = {v.toString()};
    for (QString &s : out)
        s = s.left(PlayerSnapshotRead::kMaxText);
    out.removeAll(QString());
    return out.mid(0, 20);
}

// Integers of any width and doubles are accepted; anything else, NaN included, reads as 0.
qint64 integer(const QVariant &raw)
{
    const QVariant v = plain(raw);
    switch (v.userType()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return 0;
        if (d >= 9.0e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.0e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    default:
        return 0;
    }
}

QString trackId(const QVariant &raw)
{
    const QVariant v = plain(raw);
    if (v.userType() == qMetaTypeId<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    if (v.userType() == QMetaType::QString)
        return v.toString().left(PlayerSnapshotRead::kMaxText);
    return {};
}

} // namespace

namespace PlayerSnapshotRead {

void applyMetadata(PlayerSnapshot &s, const QVariantMap &metadata)
{
    s.title = text(metadata.value(QStringLiteral("xesam:title")));
    s.artists = textList(metadata.value(QStringLiteral("xesam:artist")));
    s.album = text(metadata.value(QStringLiteral("xesam:album")));
    s.trackId = trackId(metadata.value(QStringLiteral("mpris:trackid")));
    s.lengthUs = std::max<qint64>(0, integer(metadata.value(QStringLiteral("mpris:length"))));
    const QVariant art = plain(metadata.value(QStringLiteral("mpris:artUrl")));
    s.artUrl = art.userType() == QMetaType::QString && art.toString().size() <= kMaxArtUrl ? art.toString() : QString();
}

void applyPlayerProperties(PlayerSnapshot &s, const QVariantMap &properties)
{
    s.status = text(properties.value(QStringLiteral("PlaybackStatus")));
    s.positionUs = std::max<qint64>(0, integer(properties.value(QStringLiteral("Position"))));
    const QVariant seek = plain(properties.value(QStringLiteral("CanSeek")));
    s.canSeek = seek.userType() == QMetaType::Bool && seek.toBool();
    const QVariant metadata = plain(properties.value(QStringLiteral("Metadata")));
    applyMetadata(s, metadata.userType() == QMetaType::QVariantMap ? metadata.toMap() : QVariantMap());
}

void applyRootProperties(PlayerSnapshot &s, const QVariantMap &properties)
{
    s.identity = text(properties.value(QStringLiteral("Identity")));
    s.desktopEntry = text(properties.value(QStringLiteral("DesktopEntry")));
    const QVariant raise = plain(properties.value(QStringLiteral("CanRaise")));
    s.canRaise = raise.userType() == QMetaType::Bool && raise.toBool();
}

} // namespace PlayerSnapshotRead
