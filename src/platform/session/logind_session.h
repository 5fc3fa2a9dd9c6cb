#pragma once

#include "platform/session/login_session.h"

#include <QDBusConnection>

// org.freedesktop.login1 on the system bus: PrepareForSleep(true) before a sleep, (false) after
// the wake. Without a login manager no signal ever arrives. The session object is found by
// XDG_SESSION_ID, else by our process id; every call is asynchronous.
class LogindSession final : public LoginSession
{
    Q_OBJECT
public:
    explicit LogindSession(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    void inhibitIdleAndSleep(const QString &why, InhibitDone done) override;
    void lockSession(std::function<void(const QString &error)> done) override;
    void readLockedHint(std::function<void(std::optional<bool> locked)> done) override;

private slots:
    void onPrepareForSleep(bool start);

private:
    // The object path of our session, asked once and remembered.
    void withSessionPath(std::function<void(const QString &path, const QString &error)> done);

    QDBusConnection m_bus;
    QString m_sessionPath;
};
