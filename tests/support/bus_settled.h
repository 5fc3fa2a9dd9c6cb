#pragma once

// Waiting on the session bus for what a back-end asked there, under GoogleTest. Link Qt DBus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

namespace testenv {

// Waits for the answer to call; it is delivered as a back-end's answers are, so the answers the
// same peer gave to questions asked of it before are in when this returns true.
inline bool answered(const QDBusMessage &call, QDBusConnection bus = QDBusConnection::sessionBus(), int ms = 10000)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, ms));
    bool done = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { done = true; });
    return QTest::qWaitFor([&] { return done; }, ms + 1000);
}

// The questions back-ends have asked of the bus and of the peers named have their answers in,
// and so have the questions those answers led to, `rounds` steps deep: each round waits for one
// answer from the bus (whose signals, such as a name's new owner, come in order with its answers)
// and one from each peer.
inline bool busSettled(
    const QStringList &peers = {}, int rounds = 2, QDBusConnection bus = QDBusConnection::sessionBus())
{
    const auto ping = [](const QString &peer, const QString &path) {
        return QDBusMessage::createMethodCall(
            peer, path, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    };
    for (int round = 0; round < rounds; ++round) {
        if (!answered(ping(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")), bus))
            return false;
        for (const QString &peer : peers)
            if (!answered(ping(peer, QStringLiteral("/")), bus))
                return false;
    }
    return true;
}

} // namespace testenv
