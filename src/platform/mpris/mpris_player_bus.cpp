#include "platform/mpris/mpris_player_bus.h"

#include "platform/dbus/peer_address.h"
#include "platform/dbus/session_bus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <memory>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDBus = QStringLiteral("org.freedesktop.DBus");
const QString kDBusPath = QStringLiteral("/org/freedesktop/DBus");

std::optional<QDBusMessage> getAll(const QString &busName, const QString &interface)
{
    auto m = PeerAddress::methodCall(busName, kPath, kProperties, QStringLiteral("GetAll"));
    if (m)
        *m << interface;
    return m;
}

} // namespace

MprisPlayerBus::MprisPlayerBus(SessionBus &bus, QObject *parent)
    : MediaPlayerBus(parent)
    , m_bus(bus)
{
    // The players were on the bus that went; those on the one back are listed again.
    connect(&m_bus, &SessionBus::gone, this, [this] {
        for (const QString &name : QStringList(m_players))
            remove(name);
    });
    connect(&m_bus, &SessionBus::back, this, [this] {
        if (m_started)
            follow();
    });
}

MprisPlayerBus::~MprisPlayerBus() = default;

bool MprisPlayerBus::isPlayerName(const QString &name)
{
    return name.startsWith(kPrefix) && name.size() > kPrefix.size()
        && name != QLatin1String("org.mpris.MediaPlayer2.playerctld");
}

void MprisPlayerBus::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.isConnected()) {
        log(QStringLiteral("media: no session bus yet; players are listed once there is one"));
        return;
    }
    follow();
}

void MprisPlayerBus::follow()
{
    QDBusConnection bus = m_bus.connection();
    bus.connect(kDBus, kDBusPath, kDBus, QStringLiteral("NameOwnerChanged"), this,
        SLOT(onNameOwnerChanged(QString, QString, QString)));
    bus.connect(QString(), kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(onPropertiesChanged(QDBusMessage)));
    bus.connect(QString(), kPath, kPlayer, QStringLiteral("Seeked"), this, SLOT(onSeeked(QDBusMessage)));

    const quint64 generation = m_bus.generation();
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(
            QDBusMessage::createMethodCall(kDBus, kDBusPath, kDBus, QStringLiteral("ListNames")), kCallTimeoutMs),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (generation != m_bus.generation())
            return; // listed again on the bus there now
        QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            log(QStringLiteral("media: listing players failed: ") + reply.error().message());
            return;
        }
        for (const QString &name : reply.value()) {
            if (!isPlayerName(name) || m_owners.contains(name))
                continue;
            auto owner = QDBusMessage::createMethodCall(kDBus, kDBusPath, kDBus, QStringLiteral("GetNameOwner"));
            owner << name;
            auto *ow = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(owner, kCallTimeoutMs), this);
            connect(ow, &QDBusPendingCallWatcher::finished, this, [this, name, generation](QDBusPendingCallWatcher *o) {
                o->deleteLater();
                QDBusPendingReply<QString> r = *o;
                if (!r.isError() && generation == m_bus.generation())
                    add(name, r.value());
            });
        }
    });
}

void MprisPlayerBus::add(const QString &name, const QString &owner)
{
    if (owner.isEmpty())
        return;
    const bool known = m_owners.contains(name);
    m_owners.insert(name, owner);
    if (known)
        return;
    m_players.append(name);
    emit playerAppeared(name);
}

void MprisPlayerBus::remove(const QString &name)
{
    if (!m_owners.remove(name))
        return;
    m_players.removeAll(name);
    m_root.remove(name);
    m_silent.remove(name);
    emit playerVanished(name);
}

void MprisPlayerBus::onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    Q_UNUSED(oldOwner);
    if (!isPlayerName(name))
        return;
    if (newOwner.isEmpty()) {
        remove(name);
    } else {
        // A new owner of a known name is a different process: read its identity again.
        if (m_owners.value(name) != newOwner)
            m_root.remove(name);
        add(name, newOwner);
    }
}

void MprisPlayerBus::signalFrom(const QString &sender)
{
    for (auto it = m_owners.cbegin(); it != m_owners.cend(); ++it) {
        if (it.value() == sender || it.key() == sender)
            emit playerChanged(it.key());
    }
}

void MprisPlayerBus::onPropertiesChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.isEmpty() || args.first().toString() != kPlayer)
        return;
    signalFrom(message.service());
}

void MprisPlayerBus::onSeeked(const QDBusMessage &message)
{
    signalFrom(message.service());
}

void MprisPlayerBus::fetch(
    const QString &busName, QObject *context, std::function<void(std::optional<PlayerSnapshot>)> done)
{
    struct Pending
    {
        int waiting = 0;
        bool failed = false;
        PlayerSnapshot snapshot;
        std::function<void(std::optional<PlayerSnapshot>)> done;
    };
    auto pending = std::make_shared<Pending>();
    pending->snapshot.busName = busName;
    pending->done = std::move(done);
    QPointer<QObject> guard(context);
    QPointer<MprisPlayerBus> self(this);

    const auto finish = [pending, guard] {
        if (--pending->waiting > 0 || !guard)
            return;
        if (pending->failed)
            pending->done(std::nullopt);
        else
            pending->done(pending->snapshot);
    };

    const std::optional<QDBusMessage> playerCall = getAll(busName, kPlayer);
    if (!playerCall) {
        // Not a bus name: nothing to ask, the same as a player that does not answer.
        QMetaObject::invokeMethod(
            this,
            [pending, guard] {
                if (guard)
                    pending->done(std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    const bool needRoot = !m_root.contains(busName);
    pending->waiting = needRoot ? 2 : 1;
    if (!needRoot)
        PlayerSnapshotRead::applyRootProperties(pending->snapshot, m_root.value(busName));

    auto *player = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(*playerCall, kCallTimeoutMs), this);
    connect(
        player, &QDBusPendingCallWatcher::finished, this, [this, pending, finish, busName](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            QDBusPendingReply<QVariantMap> reply = *w;
            if (reply.isError()) {
                pending->failed = true;
                // A player that keeps failing is logged once, not at every poll.
                if (!m_silent.contains(busName)) {
                    m_silent.insert(busName);
                    log(QStringLiteral("media: %1 did not answer: %2").arg(busName, reply.error().name()));
                }
            } else {
                m_silent.remove(busName);
                PlayerSnapshotRead::applyPlayerProperties(pending->snapshot, reply.value());
            }
            finish();
        });
    if (!needRoot)
        return;
    auto *root
        = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(*getAll(busName, kRoot), kCallTimeoutMs), this);
    connect(
        root, &QDBusPendingCallWatcher::finished, this, [pending, finish, busName, self](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            QDBusPendingReply<QVariantMap> reply = *w;
            // A player without the root interface still plays: it just has no name to show.
            if (!reply.isError()) {
                PlayerSnapshotRead::applyRootProperties(pending->snapshot, reply.value());
                if (self && self->m_owners.contains(busName))
                    self->m_root.insert(busName, reply.value());
            }
            finish();
        });
}

void MprisPlayerBus::call(const QString &busName, const QString &interface, const QString &method,
    const QVariantList &args, QObject *context, std::function<void()> done)
{
    auto message = PeerAddress::methodCall(busName, kPath, interface, method);
    if (!message) {
        log(QStringLiteral("media: %1 not sent: '%2' is no bus name").arg(method, busName.left(120)));
        doneLater(context, std::move(done));
        return;
    }
    message->setArguments(args);
    QPointer<QObject> guard(context);
    auto *w = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(*message, kCallTimeoutMs), this);
    connect(w, &QDBusPendingCallWatcher::finished, this,
        [this, guard, done = std::move(done), busName, method](QDBusPendingCallWatcher *watcher) {
            watcher->deleteLater();
            if (watcher->isError())
                log(QStringLiteral("media: %1 to %2 failed: %3").arg(method, busName, watcher->error().name()));
            if (guard && done)
                done();
        });
}

void MprisPlayerBus::doneLater(QObject *context, std::function<void()> done)
{
    QMetaObject::invokeMethod(
        this,
        [guard = QPointer<QObject>(context), done = std::move(done)] {
            if (guard && done)
                done();
        },
        Qt::QueuedConnection);
}

void MprisPlayerBus::send(const QString &busName, PlayerCommand command, QObject *context, std::function<void()> done)
{
    QString method;
    switch (command) {
    case PlayerCommand::playPause:
        method = QStringLiteral("PlayPause");
        break;
    case PlayerCommand::next:
        method = QStringLiteral("Next");
        break;
    case PlayerCommand::previous:
        method = QStringLiteral("Previous");
        break;
    }
    call(busName, kPlayer, method, {}, context, std::move(done));
}

void MprisPlayerBus::raise(const QString &busName, QObject *context, std::function<void()> done)
{
    call(busName, kRoot, QStringLiteral("Raise"), {}, context, std::move(done));
}

void MprisPlayerBus::setPosition(
    const QString &busName, const QString &trackId, qint64 positionUs, QObject *context, std::function<void()> done)
{
    if (!PeerAddress::isObjectPath(trackId)) {
        // SetPosition names the track by object path; a player that sent another kind of id
        // cannot be told where to go.
        log(QStringLiteral("media: cannot seek %1: track id '%2' is no object path").arg(busName, trackId.left(120)));
        doneLater(context, std::move(done));
        return;
    }
    call(busName, kPlayer, QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(trackId)), QVariant::fromValue(std::max<qint64>(0, positionUs))}, context,
        std::move(done));
}
