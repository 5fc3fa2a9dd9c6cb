#include "platform/session/bus_peer.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace BusPeer {

void probe(
    QDBusConnection bus, const QString &service, const QString &path, QObject *context, std::function<void(bool)> done)
{
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    QDBusMessage ping = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // A probe must not start a daemon the desktop did not start itself.
    ping.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ping, kProbeTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [bus, service, context, watcher, done = std::move(done)]() mutable {
            watcher->deleteLater();
            if (!watcher->isError()) {
                done(true);
                return;
            }
            const QDBusError error = watcher->error();
            if (error.type() != QDBusError::ServiceUnknown
                && error.name() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
                done(false); // there, but it does not answer (hung, or refuses even a ping)
                return;
            }
            const QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("ListActivatableNames"));
            auto *names = new QDBusPendingCallWatcher(bus.asyncCall(list, kProbeTimeoutMs), context);
            QObject::connect(names, &QDBusPendingCallWatcher::finished, context, [names, service, done] {
                names->deleteLater();
                const QDBusPendingReply<QStringList> reply = *names;
                done(!reply.isError() && reply.value().contains(service));
            });
        });
}

} // namespace BusPeer
