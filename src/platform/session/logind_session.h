#pragma once

#include "platform/session/login_session.h"

#include <QDBusConnection>

// org.freedesktop.login1 on the system bus: PrepareForSleep(true) before a sleep, (false) after
// the wake. Without a login manager no signal ever arrives.
class LogindSession final : public LoginSession
{
    Q_OBJECT
public:
    explicit LogindSession(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

private slots:
    void onPrepareForSleep(bool start);

private:
    QDBusConnection m_bus;
};
