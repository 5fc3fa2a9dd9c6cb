#include "platform/toggles/screen_saver_bus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kTimeoutMs = 3000;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

template <typename Reply>
void whenAnswered(
    QDBusConnection &bus, const QDBusMessage &message, QObject *context, std::function<void(const Reply &)> done)
{
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(Reply(*watcher));
    });
}

} // namespace

ScreenSaverBus::ScreenSaverBus(QDBusConnection bus)
    : m_bus(std::move(bus))
{ }

void ScreenSaverBus::inhibit(
    QObject *context, const QString &why, std::function<void(std::optional<uint>, const QString &)> done)
{
    QDBusMessage m = call(QStringLiteral("Inhibit"));
    m << QCoreApplication::applicationName() << why;
    whenAnswered<QDBusPendingReply<uint>>(
        m_bus, m, context, [done = std::move(done)](const QDBusPendingReply<uint> &r) {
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
        m_bus.call(m, QDBus::Block, 1000);
    else
        m_bus.send(m);
}

void ScreenSaverBus::lock(QObject *context, std::function<void(const QString &)> done)
{
    whenAnswered<QDBusPendingReply<>>(
        m_bus, call(QStringLiteral("Lock")), context, [done = std::move(done)](const QDBusPendingReply<> &r) {
            done(r.isError() ? r.error().message() : QString());
        });
}

void ScreenSaverBus::readActive(QObject *context, std::function<void(std::optional<bool>)> done)
{
    whenAnswered<QDBusPendingReply<bool>>(
        m_bus, call(QStringLiteral("GetActive")), context, [done = std::move(done)](const QDBusPendingReply<bool> &r) {
            done(r.isError() ? std::nullopt : std::optional<bool>(r.value()));
        });
}
