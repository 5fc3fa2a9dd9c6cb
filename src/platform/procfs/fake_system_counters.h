#pragma once

#include "platform/procfs/system_counters.h"

// Counters set by tests; each read returns what was set last and is counted.
class FakeSystemCounters final : public SystemCounters
{
public:
    Result<QList<CpuTimes>> cpu = Result<QList<CpuTimes>>::failure(QStringLiteral("not set"));
    Result<MemoryFigures> mem = Result<MemoryFigures>::failure(QStringLiteral("not set"));
    Result<DiskSpace> disk = Result<DiskSpace>::failure(QStringLiteral("not set"));
    Result<NetworkTotals> net = Result<NetworkTotals>::failure(QStringLiteral("not set"));
    int reads = 0;

    [[nodiscard]] Result<QList<CpuTimes>> cpuTimes() override
    {
        ++reads;
        return cpu;
    }
    [[nodiscard]] Result<MemoryFigures> memory() override { return mem; }
    [[nodiscard]] Result<DiskSpace> rootDisk() override { return disk; }
    [[nodiscard]] Result<NetworkTotals> networkTotals() override { return net; }
};
