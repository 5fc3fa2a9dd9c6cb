#pragma once

#include "platform/tray/tray_presence.h"

#include <QDBusConnection>

class QDBusServiceWatcher;

// org.kde.StatusNotifierWatcher on the session bus: available while the watcher runs and says
// a host is registered. Follows the watcher's arrival and departure and its host signals;
// every question to it is asynchronous.
class StatusNotifierPresence final : public TrayPresence
{
    Q_OBJECT
public:
    explicit StatusNotifierPresence(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override { return m_available; }

private slots:
    void onHostRegistered();
    void onHostUnregistered();

private:
    void askForHost();
    void setAvailable(bool available);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_available = false;
    quint64 m_question = 0; // answers to older questions are dropped
};
