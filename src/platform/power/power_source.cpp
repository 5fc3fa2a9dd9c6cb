#include "platform/power/power_source.h"

#include "platform/power/system_power_source.h"

PowerSource &PowerSource::system()
{
    static auto *source = new SystemPowerSource();
    return *source;
}
