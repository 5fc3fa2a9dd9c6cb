#pragma once

#include "platform/result.h"

#include <QList>
#include <QString>

// Time one CPU has spent in each state since boot, in clock ticks (one cpuN line of /proc/stat).
// Guest time is already counted inside user and nice, so it has no field here.
struct CpuTimes
{
    qint64 user = 0;
    qint64 nice = 0;
    qint64 system = 0;
    qint64 idle = 0;
    qint64 iowait = 0;
    qint64 irq = 0;
    qint64 softirq = 0;
    qint64 steal = 0;
    friend bool operator==(const CpuTimes &, const CpuTimes &) = default;
};

struct MemoryFigures
{
    qint64 totalBytes = 0;
    qint64 availableBytes = 0;
};

// A volume's space as the user can have it, reckoned as df does: blocks reserved for root are
// neither used nor free, so used share = used ÷ (used + free).
struct DiskSpace
{
    qint64 freeBytes = 0; // what an unprivileged user may still write
    qint64 totalBytes = 0; // the blocks in use plus freeBytes
};

// A volume's block counts as statvfs gives them.
struct VolumeBlocks
{
    quint64 blockSize = 0; // the fragment size, the unit of the counts
    quint64 blocks = 0;
    quint64 freeBlocks = 0; // free, the blocks reserved for root included
    quint64 availableBlocks = 0; // free to an unprivileged user
};

// Bytes received and sent since boot, summed over the counted interfaces.
struct NetworkTotals
{
    quint64 received = 0;
    quint64 sent = 0;
};

// The machine-wide counters behind the live statistics. Each read stands alone: a missing or
// malformed source fails that read only, with a message naming what was wrong.
class SystemCounters
{
public:
    virtual ~SystemCounters() = default;
    // One entry per cpuN line, in file order.
    [[nodiscard]] virtual Result<QList<CpuTimes>> cpuTimes() = 0;
    [[nodiscard]] virtual Result<MemoryFigures> memory() = 0;
    [[nodiscard]] virtual Result<DiskSpace> rootDisk() = 0;
    [[nodiscard]] virtual Result<NetworkTotals> networkTotals() = 0;
};
