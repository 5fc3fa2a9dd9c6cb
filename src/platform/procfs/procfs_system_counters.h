#pragma once

#include "platform/linux_backend.h"

#include "platform/procfs/system_counters.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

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
