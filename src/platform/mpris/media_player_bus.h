#pragma once

#include "platform/mpris/player_snapshot.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

enum class PlayerCommand { playPause, next, previous };

// The media players on the desktop, each known by its bus name. Every call returns at once and
// answers later on the caller's thread: a player that does not answer within kCallTimeoutMs
// counts as having no track, and a command to it as done.
class MediaPlayerBus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaPlayerBus() override;

    static constexpr int kCallTimeoutMs = 6000;
    static const QString kPrefix; // "org.mpris.MediaPlayer2."
    static const QString kSpotify; // the one player the music tool names apart

    // Begins watching the bus; nothing is known and nothing is sent before.
    virtual void start() { }

    // Players now on the bus, in the order they first appeared.
    [[nodiscard]] virtual QStringList players() const = 0;

    // done gets nothing when the player fails, vanishes or times out; it is dropped when context
    // is gone by then.
    virtual void fetch(
        const QString &busName, QObject *context, std::function<void(std::optional<PlayerSnapshot>)> done)
        = 0;
    virtual void send(const QString &busName, PlayerCommand command, QObject *context, std::function<void()> done) = 0;
    // Jumps to an absolute position of the given track (µs, never negative).
    virtual void setPosition(
        const QString &busName, const QString &trackId, qint64 positionUs, QObject *context, std::function<void()> done)
        = 0;

    // Asks the player to bring its window forward (the root interface's Raise).
    virtual void raise(const QString &busName, QObject *context, std::function<void()> done) = 0;

    // Where failures go, one line each (the app's debug log); nothing by default.
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }

signals:
    void playerAppeared(const QString &busName);
    void playerVanished(const QString &busName);
    // The player announced a change of its properties or a jump of its position.
    void playerChanged(const QString &busName);

protected:
    void log(const QString &line) const
    {
        if (m_log)
            m_log(line);
    }

private:
    std::function<void(const QString &)> m_log;
};
