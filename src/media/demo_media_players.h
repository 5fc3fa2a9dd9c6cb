#pragma once

#include "platform/mpris/media_player_bus.h"

#include <QImage>

#include <functional>

class Clock;

// A demo's one media player, in memory: it plays a sample track from the start, its position
// runs on the clock while it plays (and starts over at the end), play/pause and seeks act on it,
// and its cover is drawn here and handed over as a data: address, so nothing is fetched. Skips
// and raising only write "demo: would …" to the debug log. No bus is ever asked.
class DemoMediaPlayers final : public MediaPlayerBus
{
    Q_OBJECT
public:
    static const QString kBusName;
    static const QString kTrackId;

    // drawCover paints the track's cover; it is called once, when the cover is first asked for.
    DemoMediaPlayers(Clock &clock, std::function<QImage()> drawCover, QObject *parent = nullptr);

    [[nodiscard]] QStringList players() const override { return {kBusName}; }
    void fetch(
        const QString &busName, QObject *context, std::function<void(std::optional<PlayerSnapshot>)> done) override;
    void send(const QString &busName, PlayerCommand command, QObject *context, std::function<void()> done) override;
    void setPosition(const QString &busName, const QString &trackId, qint64 positionUs, QObject *context,
        std::function<void()> done) override;
    void raise(const QString &busName, QObject *context, std::function<void()> done) override;

    // What the player reports now.
    [[nodiscard]] PlayerSnapshot snapshot();

private:
    [[nodiscard]] qint64 positionUs() const;
    void answer(QObject *context, std::function<void()> done);

    Clock &m_clock;
    std::function<QImage()> m_drawCover;
    QString m_artUrl;
    bool m_playing = true;
    // The position at m_sinceMs on the monotonic clock.
    qint64 m_positionUs;
    qint64 m_sinceMs;
};
