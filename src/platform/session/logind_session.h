#pragma once

#include "platform/session/login_session.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

class QDBusMessage;

// org.freedesktop.login1: PrepareForSleep(true) before a sleep, (false) after the wake, and the
// session's LockedHint. A delay inhibitor for sleep is held while awake, so the receivers of
// aboutToSleep() can save first; it is let go once they have, and taken again at the wake.
// Without a login manager no signal ever arrives and nothing is held.
class LogindSession final : public LoginSession
{
    Q_OBJECT
public:
    explicit LogindSession(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    // Whether the sleep delay is held now.
    [[nodiscard]] bool holdsSleepDelay() const { return m_delay.isValid(); }

private slots:
    void onPrepareForSleep(bool start);
    void onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void takeSleepDelay();
    void findSession();
    void followSession(const QString &path);
    void readLockedHint();

    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_delay;
    QString m_sessionPath;
    bool m_asking = false;
};
