#include "media/now_playing.h"

#include "platform/mpris/media_player_bus.h"
#include "platform/mpris/player_snapshot.h"

namespace NowPlaying {

std::optional<NowPlayingTrack> fromSnapshot(const PlayerSnapshot &s)
{
    if (s.status == QLatin1String("Stopped") || s.title.trimmed().isEmpty())
        return std::nullopt;
    NowPlayingTrack t;
    t.title = s.title;
    t.artist = s.artists.join(QStringLiteral(", "));
    t.album = s.album;
    t.isPlaying = s.status == QLatin1String("Playing");
    t.duration = double(s.lengthUs) / 1e6;
    t.position = double(s.positionUs) / 1e6;
    t.source = s.busName;
    t.identity = s.identity;
    t.trackId = s.trackId;
    t.canSeek = s.canSeek;
    t.artworkKey = s.busName + QLatin1Char(':') + s.trackId + QLatin1Char(':') + s.title;
    t.artworkUrl = s.artUrl;
    return t;
}

bool isSpotify(const QString &source)
{
    return source == MediaPlayerBus::kSpotify;
}

QString playerName(const QString &source, const QString &identity)
{
    if (!identity.trimmed().isEmpty())
        return identity.trimmed();
    if (isSpotify(source))
        return QStringLiteral("Spotify");
    // "org.mpris.MediaPlayer2.vlc.instance4711" is vlc: the instance part only tells copies apart.
    QString rest = source.startsWith(MediaPlayerBus::kPrefix) ? source.mid(MediaPlayerBus::kPrefix.size()) : source;
    QStringList parts = rest.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    while (parts.size() > 1 && parts.last().startsWith(QLatin1String("instance")))
        parts.removeLast();
    return parts.isEmpty() ? QStringLiteral("Music") : parts.last();
}

} // namespace NowPlaying
