// What the quick toggles' back-ends read from the desktop: the sound tools' mute state, the
// settings tools' answers (gsettings, xfconf-query) and UDisks2's managed objects (any value
// of any type where a flag, a drive path or the mount points belong), as they arrive over D-Bus.
#include "peer_bus.h"
#include "platform/toggles/disk_ejector.h"
#include "platform/toggles/mute_backend.h"
#include "platform/toggles/setting_flag_backend.h"

#include <QDBusMetaType>
#include <QSet>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

QDBusObjectPath path(FuzzedDataProvider &in)
{
    static const char *const paths[] = {"/org/freedesktop/UDisks2/block_devices/sda1",
        "/org/freedesktop/UDisks2/block_devices/sdb1", "/org/freedesktop/UDisks2/block_devices/sdb2",
        "/org/freedesktop/UDisks2/drives/one", "/org/freedesktop/UDisks2/drives/two", "/"};
    return QDBusObjectPath(QString::fromLatin1(paths[in.ConsumeIntegralInRange<size_t>(0, std::size(paths) - 1)]));
}

QVariant value(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
    case 1:
        return in.ConsumeBool();
    case 2:
        return in.ConsumeIntegral<int>();
    case 3:
        return QString::fromStdString(in.ConsumeRandomLengthString(40));
    case 4:
        return QVariant::fromValue(path(in));
    case 5: {
        QList<QByteArray> points;
        for (int n = in.ConsumeIntegralInRange<int>(0, 2); n > 0; --n)
            points << QByteArray::fromStdString(in.ConsumeRandomLengthString(20));
        return QVariant::fromValue(points);
    }
    case 6:
        return QStringList {QString::fromStdString(in.ConsumeRandomLengthString(20))};
    default:
        return QVariantList {in.ConsumeIntegral<int>()};
    }
}

QVariantMap interface(FuzzedDataProvider &in, std::initializer_list<const char *> keys)
{
    QVariantMap map;
    for (const char *key : keys)
        if (in.ConsumeIntegralInRange<int>(0, 3) != 0)
            map.insert(QString::fromLatin1(key), value(in));
    return map;
}

DiskEjector::Objects objects(FuzzedDataProvider &in)
{
    DiskEjector::Objects objects;
    for (int n = in.ConsumeIntegralInRange<int>(0, 6); n > 0; --n) {
        DiskEjector::Interfaces &interfaces = objects[path(in)];
        const int which = in.ConsumeIntegralInRange<int>(0, 7);
        if (which & 1)
            interfaces.insert(kBlock, interface(in, {"HintSystem", "HintIgnore", "Drive"}));
        if (which & 2)
            interfaces.insert(kFilesystem, interface(in, {"MountPoints"}));
        if (which & 4)
            interfaces.insert(kDrive, interface(in, {"Removable", "Ejectable", "MediaRemovable", "CanPowerOff"}));
    }
    return objects;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QList<SettingStore> stores = [] {
        fuzz::app();
        qDBusRegisterMetaType<DiskEjector::Interfaces>();
        qDBusRegisterMetaType<DiskEjector::Objects>();
        qDBusRegisterMetaType<QList<QByteArray>>();
        return SettingFlagBackend::hiddenFilesStores() + SettingFlagBackend::desktopIconsStores()
            + SettingFlagBackend::dockAutohideStores();
    }();
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        const QByteArray out = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());
        (void)MuteBackend::parseWpctl(out);
        (void)MuteBackend::parsePactl(out);
        for (const SettingStore &store : stores)
            (void)store.parse(out);
        return 0;
    }
    const DiskEjector::Objects sent = objects(in);
    fuzz::PeerBus::instance().deliver({QVariant::fromValue(sent)}, [](const QVariantList &args) {
        FUZZ_CHECK(args.size() == 1);
        const auto received = qdbus_cast<DiskEjector::Objects>(args.at(0));
        const DiskEjector::Plan plan = DiskEjector::plan(received);
        FUZZ_CHECK(QSet<QDBusObjectPath>(plan.eject.cbegin(), plan.eject.cend()).size() == plan.eject.size());
        FUZZ_CHECK(QSet<QDBusObjectPath>(plan.powerOff.cbegin(), plan.powerOff.cend()).size() == plan.powerOff.size());
        for (const QDBusObjectPath &p : plan.unmount)
            FUZZ_CHECK(received.value(p).contains(kFilesystem) && received.value(p).contains(kBlock));
        for (const QDBusObjectPath &p : plan.eject + plan.powerOff)
            FUZZ_CHECK(received.value(p).contains(kDrive));
    });
    return 0;
}
