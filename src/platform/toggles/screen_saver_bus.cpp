#include "platform/toggles/screen_saver_bus.h"

#include "platform/dbus/session_bus.h"
#include "platform/session/bus_peer.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

constexpr int kTimeoutMs = 3000;

template <typename Reply>
void whenAnswered(
    QDBusConnection bus, const QDBusMessage &message, QObject *context, std::function<void(const Reply &)> done)
{
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(Reply(*watcher));
    });
}

} // namespace

ScreenSaverBus::Service ScreenSaverBus::freedesktop()
{
    return {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver")};
}

QList<ScreenSaverBus::Service> ScreenSaverBus::desktopLockers()
{
    QList<Service> out;
    for (const char *desktop : {"gnome", "mate", "xfce"}) {
        const QString name = QStringLiteral("org.%1.ScreenSaver").arg(QLatin1String(desktop));
        out.append({name, QStringLiteral("/org/%1/ScreenSaver").arg(QLatin1String(desktop)), name});
    }
    return out;
}

ScreenSaverBus::ScreenSaverBus(SessionBus &bus, Service service)
    : m_bus(&bus)
    , m_service(std::move(service))
{ }

QDBusMessage ScreenSaverBus::call(const QString &method) const
{
    return QDBusMessage::createMethodCall(m_service.name, m_service.path, m_service.interface, method);
}

void ScreenSaverBus::probe(QObject *context, std::function<void(bool)> done)
{
    BusPeer::probe(m_bus->connection(), m_service.name, m_service.path, context, std::move(done));
}

void ScreenSaverBus::inhibit(
    QObject *context, const QString &why, std::function<void(std::optional<uint>, const QString &)> done)
{
    QDBusMessage m = call(QStringLiteral("Inhibit"));
    m << QCoreApplication::applicationName() << why;
    whenAnswered<QDBusPendingReply<uint>>(
        m_bus->connection(), m, context, [done = std::move(done)](const QDBusPendingReply<uint> &r) {
            if (r.isError())
                done(std::nullopt, r.error().message());
            else
                done(r.value(), {});
        });
}

void ScreenSaverBus::uninhibit(uint cookie, bool wait)
{
    QDBusMessage m = call(QStringLiteral("UnInhibit"));
    m << cookie;
    if (wait)
        m_bus->connection().call(m, QDBus::Block, 1000);
    else
        m_bus->connection().send(m);
}

void ScreenSaverBus::lock(QObject *context, std::function<void(const QString &)> done)
{
    whenAnswered<QDBusPendingReply<>>(m_bus->connection(), call(QStringLiteral("Lock")), context,
        [done = std::move(done)](
            const QDBusPendingReply<> &r) { done(r.isError() ? r.error().message() : QString()); });
}

void ScreenSaverBus::readActive(QObject *context, std::function<void(std::optional<bool>)> done)
{
    whenAnswered<QDBusPendingReply<bool>>(m_bus->connection(), call(QStringLiteral("GetActive")), context,
        [done = std::move(done)](
            const QDBusPendingReply<bool> &r) { done(r.isError() ? std::nullopt : std::optional<bool>(r.value())); });
}
