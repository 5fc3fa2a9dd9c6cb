#include "media/demo_media_players.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"

#include <QBuffer>
#include <QPointer>

#include <algorithm>

namespace {

constexpr qint64 kLengthUs = 273'000'000;
constexpr qint64 kStartUs = 102'000'000;

void would(const QString &what)
{
    DebugLog::write(QStringLiteral("demo: would ") + what);
}

QString dataAddress(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

const QString DemoMediaPlayers::kBusName = QStringLiteral("org.mpris.MediaPlayer2.demo");
const QString DemoMediaPlayers::kTrackId = QStringLiteral("/demo/track/golden_hour_drive");

DemoMediaPlayers::DemoMediaPlayers(Clock &clock, std::function<QImage()> drawCover, QObject *parent)
    : MediaPlayerBus(parent)
    , m_clock(clock)
    , m_drawCover(std::move(drawCover))
    , m_positionUs(kStartUs)
    , m_sinceMs(clock.monotonicMs())
{ }

qint64 DemoMediaPlayers::positionUs() const
{
    if (!m_playing)
        return m_positionUs;
    // A demo may run for hours: the track starts over rather than stopping at its end.
    const qint64 elapsedUs = std::max<qint64>(0, m_clock.monotonicMs() - m_sinceMs) * 1000;
    return (m_positionUs + elapsedUs) % kLengthUs;
}

PlayerSnapshot DemoMediaPlayers::snapshot()
{
    if (m_drawCover) {
        m_artUrl = dataAddress(m_drawCover());
        m_drawCover = nullptr;
    }
    PlayerSnapshot s;
    s.busName = kBusName;
    s.identity = QStringLiteral("Music");
    s.status = m_playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
    s.title = QStringLiteral("Golden Hour Drive");
    s.artists = {QStringLiteral("Ada Linde")};
    s.album = QStringLiteral("Coastline Sessions");
    s.trackId = kTrackId;
    s.artUrl = m_artUrl;
    s.lengthUs = kLengthUs;
    s.positionUs = positionUs();
    s.canSeek = true;
    s.canRaise = true;
    return s;
}

void DemoMediaPlayers::answer(QObject *context, std::function<void()> done)
{
    // Later, as a player on the bus answers; dropped with its context.
    QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
}

void DemoMediaPlayers::fetch(
    const QString &busName, QObject *context, std::function<void(std::optional<PlayerSnapshot>)> done)
{
    // What it reports when it answers, as a player does: a command sent meanwhile shows.
    answer(context, [self = QPointer(this), busName, done = std::move(done)] {
        done(self && busName == kBusName ? std::optional(self->snapshot()) : std::nullopt);
    });
}

void DemoMediaPlayers::send(const QString &busName, PlayerCommand command, QObject *context, std::function<void()> done)
{
    if (busName == kBusName) {
        switch (command) {
        case PlayerCommand::playPause:
            m_positionUs = positionUs();
            m_sinceMs = m_clock.monotonicMs();
            m_playing = !m_playing;
            emit playerChanged(kBusName);
            break;
        case PlayerCommand::next:
            would(QStringLiteral("skip to the next track"));
            break;
        case PlayerCommand::previous:
            would(QStringLiteral("go back to the previous track"));
            break;
        }
    }
    answer(context, std::move(done));
}

void DemoMediaPlayers::setPosition(
    const QString &busName, const QString &trackId, qint64 positionUs, QObject *context, std::function<void()> done)
{
    // As a real player does, a position for another track or past the end is ignored.
    if (busName == kBusName && trackId == kTrackId && positionUs >= 0 && positionUs <= kLengthUs) {
        m_positionUs = positionUs;
        m_sinceMs = m_clock.monotonicMs();
        emit playerChanged(kBusName);
    }
    answer(context, std::move(done));
}

void DemoMediaPlayers::raise(const QString &busName, QObject *context, std::function<void()> done)
{
    if (busName == kBusName)
        would(QStringLiteral("bring the music player's window forward"));
    answer(context, std::move(done));
}
