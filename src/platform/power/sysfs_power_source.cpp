/*
 * Turns the kernel's power-supply attribute files into one battery reading and keeps it current.
 * The constructor reads the folder once, so a reading exists before start(), which opens a udev
 * monitor and watches its socket. Each wake-up empties that socket and restarts a short timer,
 * whose timeout runs reread(). If udev cannot be set up, the reading stays as it was until
 * reread() is called directly.
 */
#include "platform/power/sysfs_power_source.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>

#include <algorithm>

namespace {

// Signals closer together than this are one change.
constexpr int kSettleMs = 100;

QByteArray readValue(const QString &dir, const char *name)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().trimmed();
}

// An absent, unreadable or malformed file gives nothing, because toLongLong fails on such text, so
// callers can tell a missing value from a real 0.
std::optional<qint64> readNumber(const QString &dir, const char *name)
{
    bool ok = false;
    const qint64 v = readValue(dir, name).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

struct SysfsPowerSource::Udev
{
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;
    // The notifier goes first: it watches the monitor's descriptor, which is closed with the
    // monitor. Members are null when start() stopped half-way.
    ~Udev()
    {
        delete notifier;
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

// m_battery is initialised from m_dir, so m_dir must stay declared before it in the class.
SysfsPowerSource::SysfsPowerSource(QString sysRoot, QObject *parent)
    : PowerSource(parent)
    , m_dir(sysRoot + QStringLiteral("/class/power_supply"))
    , m_battery(readFolder(m_dir))
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &SysfsPowerSource::reread);
}

SysfsPowerSource::~SysfsPowerSource() = default;

QString SysfsPowerSource::description() const
{
    return m_dir
        + (m_udev && m_udev->notifier ? QStringLiteral(" with udev change events")
                                      : QStringLiteral(" (no udev events: read once)"));
}

void SysfsPowerSource::start()
{
    // m_udev stays set even when a later step fails, so a second call does not try again.
    if (m_udev)
        return;
    m_udev = std::make_unique<Udev>();
    m_udev->context = udev_new();
    if (!m_udev->context)
        return;
    m_udev->monitor = udev_monitor_new_from_netlink(m_udev->context, "udev");
    if (!m_udev->monitor)
        return;
    // Filtering before receiving is enabled keeps other subsystems' events out of the queue.
    if (udev_monitor_filter_add_match_subsystem_devtype(m_udev->monitor, "power_supply", nullptr) < 0
        || udev_monitor_enable_receiving(m_udev->monitor) < 0)
        return;
    const int fd = udev_monitor_get_fd(m_udev->monitor);
    m_udev->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(m_udev->notifier, &QSocketNotifier::activated, this, [this] {
        // Drain what is queued; the folder is read once things settle.
        while (udev_device *device = udev_monitor_receive_device(m_udev->monitor))
            udev_device_unref(device);
        // Starting a running timer restarts it: events at 0, 60 and 120 ms give one read at 220
        // ms.
        m_settle->start();
    });
}

void SysfsPowerSource::reread()
{
    std::optional<BatteryReading> now = readFolder(m_dir);
    if (now == m_battery)
        return;
    m_battery = std::move(now);
    emit changed();
}

std::optional<BatteryReading> SysfsPowerSource::readFolder(const QString &powerSupplyDir)
{
    const QDir dir(powerSupplyDir);
    // Entries are links to device folders; list them by name for a stable choice.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    std::optional<QString> battery;
    bool mainsOnline = false;
    for (const QString &name : entries) {
        const QString path = dir.filePath(name);
        const QByteArray type = readValue(path, "type");
        if (type == "Mains" || type == "USB") {
            // One online supply is enough, whatever the others say.
            mainsOnline = mainsOnline || readValue(path, "online") == "1";
        } else if (type == "Battery" && !battery) {
            const QByteArray scope = readValue(path, "scope");
            if (!scope.isEmpty() && scope != "System")
                continue; // a peripheral's battery
            // Only an explicit 0 rules the battery out; without a "present" file it counts as
            // present.
            if (readValue(path, "present") == "0")
                continue;
            battery = path;
        }
    }
    if (!battery)
        return std::nullopt;

    BatteryReading r;
    // Capacity is a percentage, so maximum keeps its default of 100.
    if (const auto capacity = readNumber(*battery, "capacity")) {
        r.current = double(*capacity);
    } else {
        // Both values must come from the same pair, as energy and charge have different units.
        // With energy_now 30000000 and energy_full 50000000 the reading is 30000000 out of
        // 50000000, or 60%. A full value of 0 or less is refused, and without a usable pair
        // current stays empty.
        for (const auto &[now, full] :
            {std::pair {"energy_now", "energy_full"}, std::pair {"charge_now", "charge_full"}}) {
            const auto n = readNumber(*battery, now);
            const auto f = readNumber(*battery, full);
            if (n && f && *f > 0) {
                r.current = double(*n);
                r.maximum = double(*f);
                break;
            }
        }
    }
    const QByteArray status = readValue(*battery, "status");
    r.charging = status == "Charging";
    // Any status but Discharging counts as plugged in, even an empty one; Discharging does too
    // while a supply is online.
    r.pluggedIn = mainsOnline || status != "Discharging";
    // Seconds become whole minutes, rounded down: 5400 gives 90, and 59 gives 0, which reads as
    // unknown.
    r.minutesToEmpty = int(std::max<qint64>(0, readNumber(*battery, "time_to_empty_now").value_or(0)) / 60);
    r.minutesToFull = int(std::max<qint64>(0, readNumber(*battery, "time_to_full_now").value_or(0)) / 60);
    return r;
}
