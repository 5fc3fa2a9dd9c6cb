#include "platform/power/upower_power_source.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kInterface = QStringLiteral("org.freedesktop.UPower");
const QString kDevice = QStringLiteral("org.freedesktop.UPower.Device");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr int kSettleMs = 100;
constexpr uint kTypeBattery = 2;
constexpr uint kStateCharging = 1;

QDBusPendingCall getAll(const QDBusConnection &bus, const QString &path, const QString &interface)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
    m << interface;
    return bus.asyncCall(m);
}

} // namespace

// One read in flight: the daemon's properties and each device's, in enumeration order.
struct UPowerPowerSource::Pending
{
    int generation = 0;
    int outstanding = 0;
    bool failed = false;
    std::optional<QVariantMap> daemon;
    QList<std::optional<QVariantMap>> devices;
};

UPowerPowerSource::UPowerPowerSource(QDBusConnection bus, QObject *parent)
    : PowerSource(parent)
    , m_bus(std::move(bus))
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &UPowerPowerSource::read);
}

UPowerPowerSource::~UPowerPowerSource() = default;

bool UPowerPowerSource::isAvailable(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kService).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

void UPowerPowerSource::start()
{
    if (m_started)
        return;
    m_started = true;
    // Qt's D-Bus signal hook-up takes slot names; the slot takes the raw message, because typed
    // slots for DeviceAdded/DeviceRemoved are refused.
    m_bus.connect(
        kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this, SLOT(onSignal(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("DeviceAdded"), this, SLOT(onSignal(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("DeviceRemoved"), this, SLOT(onSignal(QDBusMessage)));
    m_owner = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { m_settle->start(); });
    read();
}

void UPowerPowerSource::onSignal(const QDBusMessage &)
{
    m_settle->start();
}

void UPowerPowerSource::read()
{
    m_settle->stop();
    auto pending = std::make_shared<Pending>();
    pending->generation = ++m_generation;

    auto settleOne = [this, pending] {
        if (--pending->outstanding == 0)
            finish(*pending);
    };

    pending->outstanding = 2; // the daemon's properties and the device list
    auto *daemon = new QDBusPendingCallWatcher(getAll(m_bus, kPath, kInterface), this);
    connect(daemon, &QDBusPendingCallWatcher::finished, this, [pending, settleOne](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *w;
        if (reply.isError())
            pending->failed = true;
        else
            pending->daemon = reply.value();
        settleOne();
    });

    QDBusMessage list = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("EnumerateDevices"));
    auto *devices = new QDBusPendingCallWatcher(m_bus.asyncCall(list), this);
    connect(devices, &QDBusPendingCallWatcher::finished, this, [this, pending, settleOne](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QList<QDBusObjectPath>> reply = *w;
        if (reply.isError()) {
            pending->failed = true;
            settleOne();
            return;
        }
        const QList<QDBusObjectPath> paths = reply.value();
        pending->devices.resize(paths.size());
        pending->outstanding += int(paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            auto *device = new QDBusPendingCallWatcher(getAll(m_bus, paths[i].path(), kDevice), this);
            connect(
                device, &QDBusPendingCallWatcher::finished, this, [pending, settleOne, i](QDBusPendingCallWatcher *d) {
                    d->deleteLater();
                    const QDBusPendingReply<QVariantMap> r = *d;
                    // A device removed meanwhile is simply not there.
                    if (!r.isError())
                        pending->devices[i] = r.value();
                    settleOne();
                });
        }
        settleOne();
    });
}

void UPowerPowerSource::finish(const Pending &pending)
{
    ++m_reads;
    if (pending.generation != m_generation || pending.failed || !pending.daemon)
        return;
    std::optional<BatteryReading> found;
    for (const std::optional<QVariantMap> &device : pending.devices) {
        if (!device)
            continue;
        const QVariantMap &p = *device;
        if (p.value(QStringLiteral("Type")).toUInt() != kTypeBattery || !p.value(QStringLiteral("PowerSupply")).toBool()
            || !p.value(QStringLiteral("IsPresent")).toBool())
            continue;
        BatteryReading r;
        const QVariant percentage = p.value(QStringLiteral("Percentage"));
        if (percentage.isValid())
            r.current = percentage.toDouble();
        r.charging = p.value(QStringLiteral("State")).toUInt() == kStateCharging;
        r.pluggedIn = !pending.daemon->value(QStringLiteral("OnBattery")).toBool();
        r.minutesToEmpty = int(std::max<qint64>(0, p.value(QStringLiteral("TimeToEmpty")).toLongLong()) / 60);
        r.minutesToFull = int(std::max<qint64>(0, p.value(QStringLiteral("TimeToFull")).toLongLong()) / 60);
        found = r;
        break;
    }
    if (found == m_battery)
        return;
    m_battery = found;
    emit changed();
}
