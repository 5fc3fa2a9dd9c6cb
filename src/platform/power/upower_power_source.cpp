#include "platform/power/upower_power_source.h"

#include "platform/clock/clock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <algorithm>
#include <limits>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kInterface = QStringLiteral("org.freedesktop.UPower");
const QString kDevice = QStringLiteral("org.freedesktop.UPower.Device");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kOnBattery = QStringLiteral("OnBattery");
const QString kType = QStringLiteral("Type");
const QString kState = QStringLiteral("State");
const QString kPercentage = QStringLiteral("Percentage");
const QString kTimeToEmpty = QStringLiteral("TimeToEmpty");
const QString kTimeToFull = QStringLiteral("TimeToFull");
const QString kIsPresent = QStringLiteral("IsPresent");

constexpr uint kTypeBattery = 2;
constexpr uint kStateCharging = 1;

// The values the reading is made of; everything else an object says is dropped on arrival.
const QStringList &wanted(int object)
{
    static const QStringList daemon {kOnBattery};
    static const QStringList display {kType, kState, kPercentage, kTimeToEmpty, kTimeToFull, kIsPresent};
    return object == 0 ? daemon : display;
}

QVariantMap onlyWanted(const QVariantMap &properties, int object)
{
    QVariantMap out;
    for (const QString &key : wanted(object))
        if (const auto it = properties.constFind(key); it != properties.constEnd())
            out.insert(key, *it);
    return out;
}

// Seconds as whole minutes; negative or absurd values are clamped.
int minutes(const QVariant &seconds)
{
    return int(std::clamp<qint64>(seconds.toLongLong(), 0, std::numeric_limits<int>::max()) / 60);
}

} // namespace

UPowerPowerSource::UPowerPowerSource(QDBusConnection bus, Clock &clock, QObject *parent)
    : PowerSource(parent)
    , m_bus(std::move(bus))
{
    m_settle = clock.createTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &ClockTimer::timeout, this, &UPowerPowerSource::settle);
}

UPowerPowerSource::~UPowerPowerSource() = default;

void UPowerPowerSource::start()
{
    if (m_started)
        return;
    m_started = true;
    // Qt's D-Bus signal hook-up takes slot names; the slot takes the raw message, so that a
    // signal of another shape arrives too and is checked here. The match rules name the two
    // objects, so the bus never sends us the other devices' signals.
    m_bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.connect(kService, kDisplayDevice, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(onPropertiesChanged(QDBusMessage)));
    m_owner = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &newOwner) {
            // A UPower that went away keeps the last reading; a new one is read whole.
            if (newOwner.isEmpty())
                return;
            m_stale[daemon] = m_stale[display] = true;
            settleSoon();
        });
    m_stale[daemon] = m_stale[display] = true;
    settle();
}

void UPowerPowerSource::onPropertiesChanged(const QDBusMessage &message)
{
    const QString path = message.path();
    const Object object = path == kPath ? daemon : display;
    if (object == display && path != kDisplayDevice)
        return;
    const QVariantList args = message.arguments();
    if (args.isEmpty() || args.first().toString() != (object == daemon ? kInterface : kDevice))
        return;
    ++m_signals;
    // Taking apart a value of another shape aborts inside libdbus: a signal of another shape
    // only says that something changed.
    if (message.signature() != QLatin1String("sa{sv}as")) {
        m_stale[object] = true;
        settleSoon();
        return;
    }
    const QVariantMap changed = onlyWanted(qdbus_cast<QVariantMap>(args.at(1)), object);
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
        m_properties[object].insert(it.key(), it.value());
    bool invalidated = false;
    for (const QString &key : qdbus_cast<QStringList>(args.at(2)))
        invalidated = invalidated || wanted(object).contains(key);
    if (invalidated)
        m_stale[object] = true;
    if (changed.isEmpty() && !invalidated)
        return;
    m_dirty = m_dirty || !changed.isEmpty();
    settleSoon();
}

void UPowerPowerSource::settleSoon()
{
    // Never restarted: a steady stream of signals is read every kSettleMs, not postponed.
    if (!m_settle->isActive())
        m_settle->start();
}

void UPowerPowerSource::settle()
{
    for (Object object : {daemon, display})
        if (m_stale[object] && !m_inFlight[object])
            fetch(object);
    if (!m_inFlight[daemon] && !m_inFlight[display])
        publish();
}

void UPowerPowerSource::fetch(Object object)
{
    m_stale[object] = false;
    m_inFlight[object] = true;
    ++m_calls;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, object == daemon ? kPath : kDisplayDevice, kProperties, QStringLiteral("GetAll"));
    get << (object == daemon ? kInterface : kDevice);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, object](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_inFlight[object] = false;
        const QDBusPendingReply<QVariantMap> reply = *w;
        if (!reply.isError()) {
            m_properties[object] = onlyWanted(reply.value(), object);
            m_known[object] = true;
            m_dirty = true;
        }
        if (m_stale[object]) // invalidated again while the call was out
            settleSoon();
        else if (!m_inFlight[daemon] && !m_inFlight[display])
            publish();
    });
}

void UPowerPowerSource::publish()
{
    ++m_reads;
    // Until both objects have answered once there is nothing to say; a failed read keeps what
    // was last read.
    if (!m_dirty || !m_known[daemon] || !m_known[display])
        return;
    m_dirty = false;
    const QVariantMap &p = m_properties[display];
    std::optional<BatteryReading> found;
    if (p.value(kType).toUInt() == kTypeBattery && p.value(kIsPresent).toBool()) {
        BatteryReading r;
        const QVariant percentage = p.value(kPercentage);
        if (percentage.isValid())
            r.current = percentage.toDouble();
        r.charging = p.value(kState).toUInt() == kStateCharging;
        r.pluggedIn = !m_properties[daemon].value(kOnBattery).toBool();
        r.minutesToEmpty = minutes(p.value(kTimeToEmpty));
        r.minutesToFull = minutes(p.value(kTimeToFull));
        found = r;
    }
    if (found == m_battery)
        return;
    m_battery = found;
    emit changed();
}
