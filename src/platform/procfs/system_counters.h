#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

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

namespace ProcText {
// The cpuN lines of /proc/stat (the all-CPU "cpu" line is skipped).
[[nodiscard]] Result<QList<CpuTimes>> parseCpuTimes(const QByteArray &text);
// MemTotal and MemAvailable of /proc/meminfo, in bytes.
[[nodiscard]] Result<MemoryFigures> parseMemInfo(const QByteArray &text);
// Received and sent bytes of every interface in /proc/net/dev, in file order.
struct InterfaceBytes
{
    QString name;
    quint64 received = 0;
    quint64 sent = 0;
};
[[nodiscard]] Result<QList<InterfaceBytes>> parseNetDev(const QByteArray &text);
// The space of a volume from its block counts (counts that contradict each other are clamped).
[[nodiscard]] DiskSpace diskSpace(const VolumeBlocks &volume);
// Whether an interface's traffic is the user's own: wired, wireless, mobile and tunnels count;
// loopback, containers, virtual machines' links and bridges do not.
[[nodiscard]] bool isCountedInterface(const QString &name, bool isBridge);
} // namespace ProcText

// Reads /proc and statvfs. The /proc files stay open between reads (a sample re-reads them from
// the start), and whether an interface is a bridge is looked up once per interface name.
class ProcfsSystemCounters final : public SystemCounters
{
public:
    // The block counts of the volume holding a path, or an error; statvfs unless replaced.
    using VolumeReader = std::function<Result<VolumeBlocks>(const QByteArray &path)>;

    explicit ProcfsSystemCounters(QString procRoot = QStringLiteral("/proc"), QString sysRoot = QStringLiteral("/sys"),
        QString diskPath = QStringLiteral("/"), VolumeReader volume = {});
    ~ProcfsSystemCounters() override;

    [[nodiscard]] Result<QList<CpuTimes>> cpuTimes() override;
    [[nodiscard]] Result<MemoryFigures> memory() override;
    [[nodiscard]] Result<DiskSpace> rootDisk() override;
    [[nodiscard]] Result<NetworkTotals> networkTotals() override;

private:
    class OpenFile;
    std::unique_ptr<OpenFile> m_stat;
    std::unique_ptr<OpenFile> m_meminfo;
    std::unique_ptr<OpenFile> m_netdev;
    QString m_sysRoot;
    QByteArray m_diskPath;
    VolumeReader m_volume;
    QHash<QString, bool> m_bridges;
};
