#include "platform/power/power_source.h"

#include "platform/power/sysfs_power_source.h"
#include "platform/power/upower_power_source.h"

PowerSource &PowerSource::system()
{
    static PowerSource *source = []() -> PowerSource * {
        const QDBusConnection bus = QDBusConnection::systemBus();
        if (UPowerPowerSource::isAvailable(bus))
            return new UPowerPowerSource(bus);
        return new SysfsPowerSource();
    }();
    return *source;
}
