#include "platform/toggles/disk_ejector.h"

#include "platform/dbus/peer_address.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
constexpr int kStepTimeoutMs = 30000;

void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<DiskEjector::Interfaces>();
        qDBusRegisterMetaType<DiskEjector::Objects>();
        qDBusRegisterMetaType<QList<QByteArray>>();
        return true;
    }();
    Q_UNUSED(once);
}

bool mounted(const QVariant &mountPoints)
{
    if (mountPoints.canConvert<QDBusArgument>()) {
        // Only the protocol's shape is taken apart (as for tray items' values).
        const QDBusArgument argument = mountPoints.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("aay"))
            return false;
        QList<QByteArray> points;
        argument >> points;
        return !points.isEmpty();
    }
    return !mountPoints.value<QList<QByteArray>>().isEmpty();
}

QDBusObjectPath objectPath(const QVariant &value)
{
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>();
    // A path sent as text is taken only when it is one.
    const QString text = value.toString();
    return PeerAddress::isObjectPath(text) ? QDBusObjectPath(text) : QDBusObjectPath();
}

} // namespace

DiskEjector::DiskEjector(QDBusConnection systemBus, QObject *parent)
    : ToggleBackend(parent)
    , m_bus(std::move(systemBus))
{
    registerTypes();
}

void DiskEjector::probe()
{
    QDBusMessage ping = QDBusMessage::createMethodCall(
        kService, kRoot, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(ping, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const bool available = !w->isError();
        if (available != m_available) {
            m_available = available;
            Q_EMIT availableChanged(available);
        }
    });
}

DiskEjector::Plan DiskEjector::plan(const Objects &objects)
{
    Plan out;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const Interfaces &interfaces = it.value();
        if (!interfaces.contains(kFilesystem) || !interfaces.contains(kBlock))
            continue;
        const QVariantMap &block = interfaces.value(kBlock);
        if (block.value(QStringLiteral("HintSystem"), true).toBool()
            || block.value(QStringLiteral("HintIgnore")).toBool())
            continue;
        const QDBusObjectPath drivePath = objectPath(block.value(QStringLiteral("Drive")));
        const QVariantMap drive = objects.value(drivePath).value(kDrive);
        if (drive.isEmpty())
            continue;
        const bool external = drive.value(QStringLiteral("Removable")).toBool()
            || drive.value(QStringLiteral("Ejectable")).toBool()
            || drive.value(QStringLiteral("MediaRemovable")).toBool();
        if (!external || !mounted(interfaces.value(kFilesystem).value(QStringLiteral("MountPoints"))))
            continue;
        out.unmount << it.key();
        if (drive.value(QStringLiteral("Ejectable")).toBool()) {
            if (!out.eject.contains(drivePath))
                out.eject << drivePath;
        } else if (drive.value(QStringLiteral("CanPowerOff")).toBool() && !out.powerOff.contains(drivePath)) {
            out.powerOff << drivePath;
        }
    }
    return out;
}

void DiskEjector::trigger(const QString &, Done done)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    QPointer<DiskEjector> self(this);
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get, 10000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [self, done](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<Objects> reply = *w;
        if (!self)
            return;
        if (reply.isError()) {
            done(ToggleOutcome::failed(QStringLiteral("UDisks2: ") + reply.error().message()));
            return;
        }
        const Plan plan = DiskEjector::plan(reply.value());
        // Every file system is unmounted first; a drive goes only after all of its own.
        QList<std::pair<QDBusObjectPath, QString>> steps;
        for (const auto &p : plan.unmount)
            steps.append({p, QStringLiteral("Unmount")});
        for (const auto &p : plan.eject)
            steps.append({p, QStringLiteral("Eject")});
        for (const auto &p : plan.powerOff)
            steps.append({p, QStringLiteral("PowerOff")});
        self->runSteps(steps, {}, done);
    });
}

void DiskEjector::runSteps(QList<std::pair<QDBusObjectPath, QString>> steps, QStringList failures, Done done)
{
    if (steps.isEmpty()) {
        done(failures.isEmpty() ? ToggleOutcome::ok() : ToggleOutcome::failed(failures.join(QStringLiteral("; "))));
        return;
    }
    const auto [path, method] = steps.takeFirst();
    auto call = PeerAddress::methodCall(
        kService, path.path(), method == QLatin1String("Unmount") ? kFilesystem : kDrive, method);
    if (!call) {
        runSteps(steps, failures << QStringLiteral("%1: no object path").arg(method), done);
        return;
    }
    *call << QVariantMap();
    QPointer<DiskEjector> self(this);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(*call, kStepTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [self, steps, failures, done, path = path, method = method](QDBusPendingCallWatcher *w) mutable {
            w->deleteLater();
            if (w->isError())
                failures << QStringLiteral("%1 %2: %3").arg(method, path.path(), w->error().message());
            if (self)
                self->runSteps(steps, failures, done);
        });
}
