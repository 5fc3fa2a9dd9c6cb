#pragma once

#include "platform/linux_backend.h"

#include <QDBusConnection>
#include <QObject>

// The session bus as it is now. The desktop's bus can end under the app (its daemon stopped,
// crashed or restarted) and a new one can start at the same address; QtDBus never connects again
// by itself. Every user of the bus takes this by reference, asks connection() at each call, and
// does again what it did on the bus when back() says a new connection is up: owns its names,
// exports its objects, subscribes to its signals, lists what it follows. A call made while the
// bus is gone fails at once, as with no bus at all.
class SessionBus : public QObject
{
    Q_OBJECT
public:
    explicit SessionBus(QDBusConnection connection, QObject *parent = nullptr);
    ~SessionBus() override;

    // The connection now; not connected while the bus is gone.
    [[nodiscard]] QDBusConnection connection() const { return m_connection; }
    [[nodiscard]] bool isConnected() const { return m_connection.isConnected(); }
    // How many times the bus came back: an answer to a call made on an earlier connection can
    // be told apart by it.
    [[nodiscard]] quint64 generation() const { return m_generation; }

signals:
    // The bus went away: whatever was registered or subscribed on it is gone with it.
    void gone();
    // A new connection is up (connection() is it): register and subscribe again.
    void back();

protected:
    // The connection ended (its Disconnected signal came): connection() is an unconnected one
    // from now on, and gone() once.
    void lose();
    // A new connection: followed for its end, then back().
    void replace(QDBusConnection connection);

private slots:
    void onDisconnected();

private:
    void follow();

    QDBusConnection m_connection;
    quint64 m_generation = 0;
    bool m_lost = false;
};
