#include "platform/session/logind_session.h"

LogindSession::LogindSession(QDBusConnection bus, QObject *parent)
    : LoginSession(parent)
    , m_bus(std::move(bus))
{
    m_bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

void LogindSession::onPrepareForSleep(bool start)
{
    if (start)
        Q_EMIT aboutToSleep();
    else
        Q_EMIT resumed();
}
