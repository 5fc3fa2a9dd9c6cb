#pragma once

#include "platform/linux_backend.h"

#include "platform/mpris/media_player_bus.h"

#include <QHash>
#include <QSet>

#include <optional>

class QDBusMessage;
class SessionBus;

// Media players through MPRIS on the session bus: names found by ListNames and followed by
// NameOwnerChanged (a wildcard service watcher never fires on this Qt), changes by
// PropertiesChanged and Seeked from any sender. The playerctld proxy is skipped: it mirrors
// another player. The players vanish with the session bus, and those on a bus that comes back
// are listed again.
class MprisPlayerBus final : public MediaPlayerBus
{
    Q_OBJECT
public:
    explicit MprisPlayerBus(SessionBus &bus, QObject *parent = nullptr);
    ~MprisPlayerBus() override;

    // Subscribes and lists the players already running; players() fills in shortly after.
    void start() override;

    [[nodiscard]] QStringList players() const override { return m_players; }
    void fetch(
        const QString &busName, QObject *context, std::function<void(std::optional<PlayerSnapshot>)> done) override;
    void send(const QString &busName, PlayerCommand command, QObject *context, std::function<void()> done) override;
    void setPosition(const QString &busName, const QString &trackId, qint64 positionUs, QObject *context,
        std::function<void()> done) override;
    void raise(const QString &busName, QObject *context, std::function<void()> done) override;

    [[nodiscard]] static bool isPlayerName(const QString &name);

private slots:
    void onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void onPropertiesChanged(const QDBusMessage &message);
    void onSeeked(const QDBusMessage &message);

private:
    // Subscribes to the players' signals on the bus now and lists them.
    void follow();
    void add(const QString &name, const QString &owner);
    void remove(const QString &name);
    void signalFrom(const QString &sender);
    void call(const QString &busName, const QString &interface, const QString &method, const QVariantList &args,
        QObject *context, std::function<void()> done);
    // Runs `done` from the event loop, as a call's answer would be, unless `context` is gone.
    void doneLater(QObject *context, std::function<void()> done);

    SessionBus &m_bus;
    bool m_started = false;
    QStringList m_players;
    QHash<QString, QString> m_owners; // bus name -> unique name
    QHash<QString, QVariantMap> m_root; // bus name -> Identity and DesktopEntry, read once
    QSet<QString> m_silent; // players whose last call failed: logged once
};
