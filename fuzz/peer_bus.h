#pragma once

// Values as a D-Bus peer's message delivers them: the fuzz target marshals what it built, sends
// it over a private peer connection (no bus daemon) and hands the readers the demarshalled
// arguments, QDBusArgument values included, exactly as a reply from another program arrives.

#include "fuzz_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServer>
#include <QDBusVirtualObject>

#include <functional>

namespace fuzz {

class PeerBus final : public QDBusVirtualObject
{
public:
    static PeerBus &instance()
    {
        static PeerBus *bus = new PeerBus; // lives for the run: connections close at exit
        return *bus;
    }

    // Sends args in one call and runs read on the arguments as received, before returning.
    // False when the message could not be sent (a value D-Bus cannot carry).
    bool deliver(const QVariantList &args, const std::function<void(const QVariantList &)> &read)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString(), QStringLiteral("/fuzz"), QStringLiteral("org.velmora.Fuzz"), QStringLiteral("Input"));
        call.setArguments(args);
        m_read = &read;
        m_handled = false;
        QDBusPendingCall pending = m_client.asyncCall(call, 10000);
        while (!m_handled && !pending.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        pending.waitForFinished();
        m_read = nullptr;
        return m_handled;
    }

    // Builds and sends a call addressed to service and path, as the app builds its calls to a
    // peer: an address that libdbus refuses aborts the process here.
    void sendTo(const QString &service, const QString &path)
    {
        m_client.send(QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.velmora.Fuzz"), QStringLiteral("Addressed")));
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (m_read)
            (*m_read)(message.arguments());
        m_handled = true;
        connection.send(message.createReply());
        return true;
    }

private:
    PeerBus()
        : m_server(QStringLiteral("unix:dir=") + folder())
    {
        app();
        QObject::connect(&m_server, &QDBusServer::newConnection, &m_server, [this](const QDBusConnection &c) {
            m_serverSide = c;
            m_serverSide.registerVirtualObject(QStringLiteral("/fuzz"), this);
            m_connected = true;
        });
        m_client = QDBusConnection::connectToPeer(m_server.address(), QStringLiteral("velmora-fuzz-peer"));
        while (!m_connected)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    QDBusServer m_server;
    QDBusConnection m_client {QString()};
    QDBusConnection m_serverSide {QString()};
    bool m_connected = false;
    bool m_handled = false;
    const std::function<void(const QVariantList &)> *m_read = nullptr;
};

} // namespace fuzz
