/*
 * Passes on the readings of one inner source and can swap that source while running. It begins
 * with the sysfs source, then asks the bus whether UPower is running and, if not, whether it can
 * be activated. Either yes creates a UPower source, which takes over at its first changed().
 * Without a bus, or when the answers are no or fail, the sysfs source stays.
 */
#include "platform/power/system_power_source.h"

#include "platform/power/sysfs_power_source.h"
#include "platform/power/upower_power_source.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace {
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
} // namespace

SystemPowerSource::SystemPowerSource(Clock &clock, QDBusConnection bus, QObject *parent)
    : PowerSource(parent)
    , m_clock(clock)
    , m_bus(std::move(bus))
    , m_current(new SysfsPowerSource(QStringLiteral("/sys"), this))
{
    connect(m_current, &PowerSource::changed, this, &PowerSource::changed);
}

std::optional<BatteryReading> SystemPowerSource::battery() const
{
    return m_current->battery();
}

QString SystemPowerSource::description() const
{
    return m_current->description();
}

void SystemPowerSource::start()
{
    if (m_started)
        return;
    m_started = true;
    m_current->start();
    if (!m_bus.isConnected())
        return;
    ask(QStringLiteral("NameHasOwner"), {kUPower}, [this](const QDBusMessage &reply) {
        if (reply.arguments().value(0).toBool()) {
            useUPower();
            return;
        }
        ask(QStringLiteral("ListActivatableNames"), {}, [this](const QDBusMessage &names) {
            if (names.arguments().value(0).toStringList().contains(kUPower))
                useUPower();
        });
    });
}

void SystemPowerSource::ask(
    const QString &method, const QVariantList &arguments, std::function<void(const QDBusMessage &)> answer)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The watcher is a child of this object, so no answer runs after its destruction. An error
    // reply drops the answer, which ends the chain of questions.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, answer = std::move(answer)] {
        watcher->deleteLater();
        if (!watcher->isError())
            answer(watcher->reply());
    });
}

void SystemPowerSource::useUPower()
{
    // The kernel's reading stays until UPower's first one arrives.
    auto *upower = new UPowerPowerSource(m_bus, m_clock, this);
    // Connected before start() so that the first reading is not missed. While UPower has found no
    // battery it emits nothing, and the kernel source stays.
    connect(upower, &PowerSource::changed, this, [this, upower] {
        if (m_current != upower) {
            // Deleting the old source also ends its forwarded signals. The pointer is replaced
            // before changed() goes out, so a listener calling battery() gets the new reading.
            delete m_current;
            m_current = upower;
        }
        emit changed();
    });
    upower->start();
}
