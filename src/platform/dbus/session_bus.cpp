#include "platform/dbus/session_bus.h"

namespace {

// libdbus says on every connection, as a signal of its own, that the connection ended.
const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString kDisconnected = QStringLiteral("Disconnected");

} // namespace

SessionBus::SessionBus(QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
    follow();
}

SessionBus::~SessionBus() = default;

void SessionBus::follow()
{
    m_lost = !m_connection.isConnected();
    if (!m_lost)
        m_connection.connect(QString(), kLocalPath, kLocalInterface, kDisconnected, this, SLOT(onDisconnected()));
}

void SessionBus::onDisconnected()
{
    lose();
}

void SessionBus::lose()
{
    if (m_lost)
        return;
    m_lost = true;
    m_connection.disconnect(QString(), kLocalPath, kLocalInterface, kDisconnected, this, SLOT(onDisconnected()));
    // Nothing more goes to the ended connection, whatever still holds it.
    m_connection = QDBusConnection(QString());
    Q_EMIT gone();
}

void SessionBus::replace(QDBusConnection connection)
{
    lose();
    m_connection = std::move(connection);
    ++m_generation;
    follow();
    Q_EMIT back();
}
