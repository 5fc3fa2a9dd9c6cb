#pragma once

#include "platform/mpris/media_player_bus.h"

#include <QHash>
#include <QPointer>
#include <QSet>

// Players in memory. Calls wait until flush() answers them (a hung player never answers), so
// tests decide when replies arrive; every command is recorded as one line.
class FakeMediaPlayerBus final : public MediaPlayerBus
{
    Q_OBJECT
public:
    using MediaPlayerBus::MediaPlayerBus;

    [[nodiscard]] QStringList players() const override { return m_players; }
    void fetch(
        const QString &busName, QObject *context, std::function<void(std::optional<PlayerSnapshot>)> done) override;
    void send(const QString &busName, PlayerCommand command, QObject *context, std::function<void()> done) override;
    void setPosition(const QString &busName, const QString &trackId, qint64 positionUs, QObject *context,
        std::function<void()> done) override;
    void raise(const QString &busName, QObject *context, std::function<void()> done) override;

    // A player appears with what it reports (nothing: no answer to a fetch, as after a failure).
    void addPlayer(const QString &busName, std::optional<PlayerSnapshot> snapshot);
    void removePlayer(const QString &busName);
    // Changes what a player reports; with announce it also signals the change.
    void setSnapshot(const QString &busName, std::optional<PlayerSnapshot> snapshot, bool announce = true);
    void setHung(const QString &busName, bool hung)
    {
        if (hung)
            m_hung.insert(busName);
        else
            m_hung.remove(busName);
    }

    // Answers every waiting call except those to hung players; returns how many were answered.
    int flush();
    [[nodiscard]] int pendingCount() const { return int(m_pending.size()); }
    [[nodiscard]] int fetchCount() const { return m_fetches; }
    // "PlayPause <bus>", "Next <bus>", "SetPosition <bus> <track> <µs>", "Raise <bus>".
    [[nodiscard]] const QStringList &commands() const { return m_commands; }
    void clearCommands() { m_commands.clear(); }

private:
    struct Pending
    {
        QString busName;
        QPointer<QObject> context;
        std::function<void()> answer;
    };
    void queue(const QString &busName, QObject *context, std::function<void()> answer);

    QStringList m_players;
    QHash<QString, std::optional<PlayerSnapshot>> m_snapshots;
    QSet<QString> m_hung;
    QList<Pending> m_pending;
    QStringList m_commands;
    int m_fetches = 0;
};
