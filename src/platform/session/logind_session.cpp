#include "platform/session/logind_session.h"

#include "platform/dbus/peer_address.h"
#include "platform/session/bus_peer.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kCallTimeoutMs = 5000;

// The inhibitor is the pipe's end logind handed us; closing it ends the inhibition.
class LogindInhibitor final : public SessionInhibitor
{
public:
    explicit LogindInhibitor(const QDBusUnixFileDescriptor &fd)
        : m_fd(fd)
    { }

private:
    QDBusUnixFileDescriptor m_fd; // closes its duplicate when destroyed
};

template <typename Reply>
void whenAnswered(QDBusConnection &bus, const QDBusMessage &call, QObject *context, std::function<void(Reply)> done)
{
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(Reply(*watcher));
    });
}

} // namespace

LogindSession::LogindSession(QDBusConnection bus, Access access, QObject *parent)
    : LoginSession(parent)
    , m_bus(std::move(bus))
    , m_access(access)
{
    m_bus.connect(
        kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    takeSleepDelay();
    findSession();
}

void LogindSession::takeSleepDelay()
{
    if (m_access == Access::listenOnly || m_delay.isValid() || m_asking || !m_bus.isConnected())
        return;
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Velmora") << QStringLiteral("Saving screen time and distance")
         << QStringLiteral("delay");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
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
    withSessionPath([this](const QString &path, const QString &) {
        // Outside a login session (a service, a test) there is no lock to follow.
        if (!path.isEmpty())
            followSession(path);
    });
}

void LogindSession::followSession(const QString &path)
{
    m_sessionPath = path;
    m_bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    refreshLockedHint();
}

void LogindSession::refreshLockedHint()
{
    readLockedHint([this](std::optional<bool> locked) {
        if (locked)
            setLocked(*locked);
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
        refreshLockedHint();
}

void LogindSession::inhibitIdleAndSleep(const QString &why, InhibitDone done)
{
    if (m_access == Access::listenOnly) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(nullptr, QStringLiteral("only listening")); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("idle:sleep") << QCoreApplication::applicationName() << why << QStringLiteral("block");
    whenAnswered<QDBusPendingReply<QDBusUnixFileDescriptor>>(
        m_bus, call, this, [done = std::move(done)](const QDBusPendingReply<QDBusUnixFileDescriptor> &reply) {
            if (reply.isError() || !reply.value().isValid()) {
                done(nullptr, reply.isError() ? reply.error().message() : QStringLiteral("no inhibitor handed out"));
                return;
            }
            done(std::make_unique<LogindInhibitor>(reply.value()), {});
        });
}

void LogindSession::withSessionPath(std::function<void(const QString &, const QString &)> done)
{
    if (!m_sessionPath.isEmpty()) {
        done(m_sessionPath, {});
        return;
    }
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    QDBusMessage call = id.isEmpty()
        ? QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetSessionByPID"))
        : QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetSession"));
    if (id.isEmpty())
        call << quint32(::getpid());
    else
        call << id;
    QPointer<LogindSession> self(this);
    whenAnswered<QDBusPendingReply<QDBusObjectPath>>(
        m_bus, call, this, [self, done = std::move(done)](const QDBusPendingReply<QDBusObjectPath> &reply) {
            if (reply.isError()) {
                done({}, reply.error().message());
                return;
            }
            // Only a session object is ever asked to lock: an answer naming another object is a lie.
            const QString path = reply.value().path();
            if (!path.startsWith(QStringLiteral("/org/freedesktop/login1/session/"))) {
                done({}, QStringLiteral("the login manager named no session object"));
                return;
            }
            self->m_sessionPath = path;
            done(self->m_sessionPath, {});
        });
}

void LogindSession::probeManager(std::function<void(bool)> done)
{
    BusPeer::probe(m_bus, kService, kManagerPath, this, std::move(done));
}

void LogindSession::probeSession(std::function<void(bool)> done)
{
    if (!m_bus.isConnected()) {
        done(false);
        return;
    }
    // The session object must answer too: a path handed out is not yet a session to lock.
    readLockedHint([done = std::move(done)](std::optional<bool> locked) { done(locked.has_value()); });
}

void LogindSession::lockSession(std::function<void(const QString &)> done)
{
    if (m_access == Access::listenOnly) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(QStringLiteral("only listening")); });
        return;
    }
    QPointer<LogindSession> self(this);
    withSessionPath([self, done = std::move(done)](const QString &path, const QString &error) {
        if (!self || path.isEmpty()) {
            done(error.isEmpty() ? QStringLiteral("no session") : error);
            return;
        }
        const auto call = PeerAddress::methodCall(kService, path, kSession, QStringLiteral("Lock"));
        if (!call) {
            done(QStringLiteral("no session"));
            return;
        }
        whenAnswered<QDBusPendingReply<>>(self->m_bus, *call, self,
            [done](const QDBusPendingReply<> &reply) { done(reply.isError() ? reply.error().message() : QString()); });
    });
}

void LogindSession::readLockedHint(std::function<void(std::optional<bool>)> done)
{
    QPointer<LogindSession> self(this);
    withSessionPath([self, done = std::move(done)](const QString &path, const QString &) {
        if (!self || path.isEmpty()) {
            done(std::nullopt);
            return;
        }
        auto get = PeerAddress::methodCall(kService, path, kProperties, QStringLiteral("Get"));
        if (!get) {
            done(std::nullopt);
            return;
        }
        *get << kSession << QStringLiteral("LockedHint");
        whenAnswered<QDBusPendingReply<QDBusVariant>>(
            self->m_bus, *get, self, [done](const QDBusPendingReply<QDBusVariant> &reply) {
                if (reply.isError())
                    done(std::nullopt);
                else
                    done(reply.value().variant().toBool());
            });
    });
}
