// A media player's properties: the input picks, for each known key and a few odd ones, a value
// of any type a player may send (nested variants, lists, maps, object paths, numbers of every
// width), and the snapshot and the track the music page shows are read from them.
#include "fuzz_support.h"
#include "media/now_playing.h"
#include "platform/mpris/player_snapshot.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantList>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString text(FuzzedDataProvider &in)
{
    const std::string s = in.ConsumeRandomLengthString(64);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QVariant value(FuzzedDataProvider &in, int depth)
{
    switch (in.ConsumeIntegralInRange<int>(0, depth > 3 ? 8 : 12)) {
    case 0:
        return {};
    case 1:
        return text(in);
    case 2:
        return QStringList {text(in), text(in)};
    case 3:
        return in.ConsumeIntegral<qint64>();
    case 4:
        return in.ConsumeIntegral<quint64>();
    case 5:
        return in.ConsumeIntegral<int>();
    case 6:
        return in.ConsumeFloatingPoint<double>();
    case 7:
        return in.ConsumeBool();
    case 8:
        return QVariant::fromValue(QDBusObjectPath(
            QStringLiteral("/org/mpris/MediaPlayer2/Track/") + QString::number(in.ConsumeIntegral<quint16>())));
    case 9:
        return QVariant::fromValue(QDBusVariant(value(in, depth + 1)));
    case 10: {
        QVariantList list;
        for (int n = in.ConsumeIntegralInRange<int>(0, 4); n > 0; --n)
            list.append(value(in, depth + 1));
        return list;
    }
    case 11: {
        const std::vector<char> raw = in.ConsumeBytes<char>(in.ConsumeIntegralInRange<size_t>(0, 64));
        return QByteArray(raw.data(), qsizetype(raw.size()));
    }
    default: {
        QVariantMap map;
        for (int n = in.ConsumeIntegralInRange<int>(0, 4); n > 0; --n)
            map.insert(text(in), value(in, depth + 1));
        return map;
    }
    }
}

QVariantMap properties(FuzzedDataProvider &in, std::initializer_list<const char *> keys)
{
    QVariantMap map;
    for (const char *key : keys)
        if (in.ConsumeBool())
            map.insert(QString::fromLatin1(key), value(in, 0));
    if (in.ConsumeBool())
        map.insert(text(in), value(in, 0));
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    PlayerSnapshot snapshot;
    snapshot.busName = QStringLiteral("org.mpris.MediaPlayer2.fuzz");
    PlayerSnapshotRead::applyRootProperties(snapshot, properties(in, {"Identity", "DesktopEntry"}));
    QVariantMap player = properties(in, {"PlaybackStatus", "Position", "CanSeek"});
    if (in.ConsumeBool())
        player.insert(QStringLiteral("Metadata"),
            properties(
                in, {"xesam:title", "xesam:artist", "xesam:album", "mpris:trackid", "mpris:length", "mpris:artUrl"}));
    else
        player.insert(QStringLiteral("Metadata"), value(in, 0));
    PlayerSnapshotRead::applyPlayerProperties(snapshot, player);
    PlayerSnapshotRead::applyMetadata(snapshot,
        properties(
            in, {"xesam:title", "xesam:artist", "xesam:album", "mpris:trackid", "mpris:length", "mpris:artUrl"}));
    FUZZ_CHECK(snapshot.lengthUs >= 0 && snapshot.positionUs >= 0);
    FUZZ_CHECK(snapshot.title.size() <= PlayerSnapshotRead::kMaxText);
    (void)NowPlaying::fromSnapshot(snapshot);
    return 0;
}
