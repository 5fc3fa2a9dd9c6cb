#include "platform/tray/status_notifier_presence.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

StatusNotifierPresence::StatusNotifierPresence(QDBusConnection bus, QObject *parent)
    : TrayPresence(parent)
    , m_bus(std::move(bus))
{
    m_watcher = new QDBusServiceWatcher(kService, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { askForHost(); });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        ++m_question;
        setAvailable(false);
    });
    m_bus.connect(
        kService, kPath, kInterface, QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(onHostRegistered()));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("StatusNotifierHostUnregistered"), this,
        SLOT(onHostUnregistered()));
    askForHost();
}

void StatusNotifierPresence::onHostRegistered()
{
    ++m_question;
    setAvailable(true);
}

void StatusNotifierPresence::onHostUnregistered()
{
    askForHost();
}

void StatusNotifierPresence::askForHost()
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    const quint64 question = ++m_question;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (question != m_question)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        setAvailable(!reply.isError() && reply.value().variant().toBool());
    });
}

void StatusNotifierPresence::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availableChanged(available);
}
