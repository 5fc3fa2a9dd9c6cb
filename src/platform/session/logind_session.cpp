#include "platform/session/logind_session.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

#include <unistd.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

LogindSession::LogindSession(QDBusConnection bus, QObject *parent)
    : LoginSession(parent)
    , m_bus(std::move(bus))
{
    m_bus.connect(kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
    takeSleepDelay();
    findSession();
}

void LogindSession::takeSleepDelay()
{
    if (m_delay.isValid() || m_asking || !m_bus.isConnected())
        return;
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Velmora") << QStringLiteral("Saving screen time and distance")
         << QStringLiteral("delay");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        // Without the inhibitor the app still saves at the signal; the sleep just may not wait.
        if (!reply.isError())
            m_delay = reply.value();
    });
}

void LogindSession::onPrepareForSleep(bool start)
{
    if (start) {
        Q_EMIT aboutToSleep();
        // Everything is saved: the sleep may go on.
        m_delay = QDBusUnixFileDescriptor();
    } else {
        takeSleepDelay();
        Q_EMIT resumed();
    }
}

void LogindSession::findSession()
{
    if (!m_bus.isConnected())
        return;
    const QByteArray id = qgetenv("XDG_SESSION_ID");
    QDBusMessage call = id.isEmpty()
        ? QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetSessionByPID"))
        : QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetSession"));
    if (id.isEmpty())
        call << uint(getpid());
    else
        call << QString::fromUtf8(id);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // Outside a login session (a service, a test) there is no lock to follow.
        if (!reply.isError())
            followSession(reply.value().path());
    });
}

void LogindSession::followSession(const QString &path)
{
    m_sessionPath = path;
    m_bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    readLockedHint();
}

void LogindSession::readLockedHint()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, m_sessionPath, kProperties, QStringLiteral("Get"));
    get << kSession << QStringLiteral("LockedHint");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            setLocked(reply.value().variant().toBool());
    });
}

void LogindSession::onSessionPropertiesChanged(
    const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
{
    if (interface != kSession)
        return;
    if (const auto it = changed.constFind(QStringLiteral("LockedHint")); it != changed.constEnd())
        setLocked(it->toBool());
    else if (invalidated.contains(QStringLiteral("LockedHint")))
        readLockedHint();
}
