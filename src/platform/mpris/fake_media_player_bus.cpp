#include "platform/mpris/fake_media_player_bus.h"

void FakeMediaPlayerBus::queue(const QString &busName, QObject *context, std::function<void()> answer)
{
    m_pending.append({busName, context, std::move(answer)});
}

void FakeMediaPlayerBus::fetch(
    const QString &busName, QObject *context, std::function<void(std::optional<PlayerSnapshot>)> done)
{
    ++m_fetches;
    queue(busName, context, [this, busName, done = std::move(done)] {
        std::optional<PlayerSnapshot> s = m_players.contains(busName) ? m_snapshots.value(busName) : std::nullopt;
        if (s)
            s->busName = busName;
        done(s);
    });
}

void FakeMediaPlayerBus::send(
    const QString &busName, PlayerCommand command, QObject *context, std::function<void()> done)
{
    static const char *names[] = {"PlayPause", "Next", "Previous"};
    m_commands << QStringLiteral("%1 %2").arg(QLatin1String(names[int(command)]), busName);
    queue(busName, context, std::move(done));
}

void FakeMediaPlayerBus::setPosition(
    const QString &busName, const QString &trackId, qint64 positionUs, QObject *context, std::function<void()> done)
{
    m_commands << QStringLiteral("SetPosition %1 %2 %3").arg(busName, trackId).arg(positionUs);
    queue(busName, context, std::move(done));
}

void FakeMediaPlayerBus::raise(const QString &busName, QObject *context, std::function<void()> done)
{
    m_commands << QStringLiteral("Raise ") + busName;
    queue(busName, context, std::move(done));
}

void FakeMediaPlayerBus::addPlayer(const QString &busName, std::optional<PlayerSnapshot> snapshot)
{
    m_snapshots.insert(busName, std::move(snapshot));
    if (!m_players.contains(busName)) {
        m_players.append(busName);
        emit playerAppeared(busName);
    }
}

void FakeMediaPlayerBus::removePlayer(const QString &busName)
{
    if (m_players.removeAll(busName) > 0)
        emit playerVanished(busName);
}

void FakeMediaPlayerBus::setSnapshot(const QString &busName, std::optional<PlayerSnapshot> snapshot, bool announce)
{
    m_snapshots.insert(busName, std::move(snapshot));
    if (announce && m_players.contains(busName))
        emit playerChanged(busName);
}

int FakeMediaPlayerBus::flush()
{
    int answered = 0;
    // Answers may start new calls; those wait for the next flush.
    QList<Pending> now;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (m_hung.contains(it->busName)) {
            ++it;
            continue;
        }
        now.append(std::move(*it));
        it = m_pending.erase(it);
    }
    for (Pending &p : now) {
        if (p.context && p.answer) {
            p.answer();
            ++answered;
        }
    }
    return answered;
}
