#pragma once

#include "platform/linux_backend.h"

#include "platform/session/login_session.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

class QDBusMessage;

// org.freedesktop.login1: PrepareForSleep(true) before a sleep, (false) after the wake, and the
// session's LockedHint. The session object is found by XDG_SESSION_ID, else by our process id;
// every call is asynchronous. A delay inhibitor for sleep is held while awake, so the receivers of
// aboutToSleep() can save first; it is let go once they have, and taken again at the wake.
// Without a login manager no signal ever arrives and nothing is held. One that only listens
// follows the sleeps, wakes and the lock and never asks the manager for anything that changes it:
// no inhibitor, no lock.
class LogindSession final : public LoginSession
{
    Q_OBJECT
public:
    enum class Access { full, listenOnly };
    explicit LogindSession(
        QDBusConnection bus = QDBusConnection::systemBus(), Access access = Access::full, QObject *parent = nullptr);
    // On the system bus, only listening.
    [[nodiscard]] static LogindSession *listening(QObject *parent = nullptr)
    {
        return new LogindSession(QDBusConnection::systemBus(), Access::listenOnly, parent);
    }

    // Whether the sleep delay is held now.
    [[nodiscard]] bool holdsSleepDelay() const { return m_delay.isValid(); }

    void inhibitIdleAndSleep(const QString &why, InhibitDone done) override;
    void lockSession(std::function<void(const QString &error)> done) override;
    void readLockedHint(std::function<void(std::optional<bool> locked)> done) override;
    void probeManager(std::function<void(bool answers)> done) override;
    void probeSession(std::function<void(bool known)> done) override;

private slots:
    void onPrepareForSleep(bool start);
    void onSessionPropertiesChanged(
        const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void takeSleepDelay();
    void findSession();
    void followSession(const QString &path);
    void refreshLockedHint();

    QDBusConnection m_bus;
    Access m_access;
    QDBusUnixFileDescriptor m_delay;
    bool m_asking = false;
    // The object path of our session, asked once and remembered.
    void withSessionPath(std::function<void(const QString &path, const QString &error)> done);

    QString m_sessionPath;
};
