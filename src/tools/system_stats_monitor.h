#pragma once

#include "platform/procfs/system_counters.h"
#include "tools/viewer_timer.h"

#include <QObject>
#include <QSet>

#include <optional>

class Clock;
class PowerSource;

// The live sampler behind the stats page and the dashboard's system cell: CPU load, memory in
// use, root-volume space, network throughput and the battery, measured every 2 s while at least
// one viewer watches, and not at all otherwise.
class SystemStatsMonitor final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kIntervalMs = 2000;

    SystemStatsMonitor(SystemCounters &counters, PowerSource &power, Clock &clock, QObject *parent = nullptr);
    ~SystemStatsMonitor() override;

    // Busy share of all CPUs between the last two samples, 0...1.
    [[nodiscard]] double cpu() const { return m_cpu; }
    [[nodiscard]] quint64 memoryUsed() const { return m_memoryUsed; }
    [[nodiscard]] quint64 memoryTotal() const { return m_memoryTotal; }
    [[nodiscard]] quint64 diskFree() const { return m_diskFree; }
    [[nodiscard]] quint64 diskTotal() const { return m_diskTotal; }
    // Bytes per second.
    [[nodiscard]] double netDownBps() const { return m_netDownBps; }
    [[nodiscard]] double netUpBps() const { return m_netUpBps; }
    // Whole percent; nothing without a battery.
    [[nodiscard]] std::optional<int> batteryPercent() const { return m_batteryPercent; }
    [[nodiscard]] bool isCharging() const { return m_isCharging; }

    // A viewer comes on screen (true) or leaves (false). The first viewer starts sampling at
    // once with fresh CPU and network baselines; the last one stops it.
    void setActive(bool active);
    [[nodiscard]] int watchers() const { return m_viewers.watchers(); }
    [[nodiscard]] bool isSampling() const { return m_viewers.isRunning(); }

    // One sample now, as each tick takes it.
    void sample();

signals:
    // After every sample (the figures may be unchanged).
    void changed();

private:
    std::optional<double> sampleCPU();
    void sampleMemory();
    void sampleDisk();
    void sampleNetwork();
    void sampleBattery();
    // The first failure of each kind is logged; later ones of that kind are not.
    void noteFailure(const char *kind, const QString &error);

    SystemCounters &m_counters;
    PowerSource &m_power;
    Clock &m_clock;

    double m_cpu = 0;
    quint64 m_memoryUsed = 0;
    quint64 m_memoryTotal = 0;
    quint64 m_diskFree = 0;
    quint64 m_diskTotal = 0;
    double m_netDownBps = 0;
    double m_netUpBps = 0;
    std::optional<int> m_batteryPercent;
    bool m_isCharging = false;

    QList<CpuTimes> m_prevTicks;
    struct NetMark
    {
        quint64 rx = 0;
        quint64 tx = 0;
        qint64 atMs = 0;
    };
    std::optional<NetMark> m_prevNet;
    ViewerTimer m_viewers;
    QSet<QByteArray> m_loggedFailures;
};
