/*
 * Samples CPU, memory, disk, network and battery figures while someone watches, and keeps the
 * latest ones for readers. The viewer timer starts each watch with cleared baselines and then
 * calls sample() on every tick. CPU load and network rates are differences between two readings,
 * so they need a second sample before they get a new value; the other figures come from a single
 * reading. A counter that can't be read leaves its last figures in place, and changed() is emitted
 * all the same.
 */
#include "tools/system_stats_monitor.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/power/power_source.h"

#include <algorithm>
#include <cmath>

SystemStatsMonitor::SystemStatsMonitor(SystemCounters &counters, PowerSource &power, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_counters(counters)
    , m_power(power)
    , m_clock(clock)
    , m_viewers(
          clock, kIntervalMs, this,
          [this] {
              // A new watch starts from fresh baselines: no CPU value or rates from long ago.
              m_prevTicks.clear();
              // Without a baseline the first sample just records one; the CPU and rate figures
              // keep their last values until the next tick.
              m_prevNet.reset();
              sample();
          },
          [this] { sample(); })
{
    // The physical memory is known before the first sample.
    if (const auto mem = m_counters.memory())
        m_memoryTotal = quint64(std::max<qint64>(0, mem->totalBytes));
}

SystemStatsMonitor::~SystemStatsMonitor() = default;

void SystemStatsMonitor::setActive(bool active)
{
    m_viewers.setActive(active);
}

void SystemStatsMonitor::sample()
{
    // No value means no baseline or no reading; the last load then stays published.
    if (const auto cpu = sampleCPU())
        m_cpu = *cpu;
    sampleMemory();
    sampleDisk();
    sampleNetwork();
    sampleBattery();
    emit changed();
}

// Works out the busy share of the time all CPUs spent since the previous reading. With 50 ticks
// busy and 150 idle or waiting for I/O, the result is 50 / 200 = 0.25.
std::optional<double> SystemStatsMonitor::sampleCPU()
{
    auto ticks = m_counters.cpuTimes();
    if (!ticks) {
        // The old baseline is kept, so the next good reading covers the longer span.
        noteFailure("cpu", ticks.error());
        return std::nullopt;
    }
    QList<CpuTimes> now = std::move(ticks.value());
    std::optional<double> result;
    // A change in the number of CPUs (or no baseline yet) gives no value.
    if (m_prevTicks.size() == now.size() && !now.isEmpty()) {
        // Counters only grow; one that went back (a CPU brought back online) counts as no time.
        const auto delta = [](qint64 a, qint64 b) { return std::max<qint64>(a - b, 0); };
        qint64 busy = 0;
        qint64 total = 0;
        for (qsizetype i = 0; i < now.size(); ++i) {
            const CpuTimes &n = now[i];
            const CpuTimes &p = m_prevTicks[i];
            // The differences are taken per CPU and per field before summing, so one counter that
            // went back can't eat into the time of the others.
            const qint64 b = delta(n.user, p.user) + delta(n.nice, p.nice) + delta(n.system, p.system)
                + delta(n.irq, p.irq) + delta(n.softirq, p.softirq) + delta(n.steal, p.steal);
            busy += b;
            total += b + delta(n.idle, p.idle) + delta(n.iowait, p.iowait);
        }
        // Two readings with no tick between them have no share to compute.
        if (total > 0)
            result = std::clamp(double(busy) / double(total), 0.0, 1.0);
    }
    // Stored even when no value came out: after a change in the number of CPUs, this reading is
    // the baseline for the next one.
    m_prevTicks = std::move(now);
    return result;
}

void SystemStatsMonitor::sampleMemory()
{
    const auto mem = m_counters.memory();
    if (!mem) {
        noteFailure("memory", mem.error());
        return;
    }
    const qint64 total = std::max<qint64>(0, mem->totalBytes);
    // Used is everything not available: 16 GiB in total with 10 GiB available gives 6 GiB. The
    // clamp keeps inconsistent readings between 0 and the total before the conversion to unsigned.
    m_memoryUsed = quint64(std::clamp<qint64>(total - mem->availableBytes, 0, total));
    m_memoryTotal = quint64(total);
}

void SystemStatsMonitor::sampleDisk()
{
    const auto disk = m_counters.rootDisk();
    if (!disk) {
        noteFailure("disk", disk.error());
        return;
    }
    m_diskFree = quint64(std::max<qint64>(0, disk->freeBytes));
    m_diskTotal = quint64(std::max<qint64>(0, disk->totalBytes));
}

void SystemStatsMonitor::sampleNetwork()
{
    const auto net = m_counters.networkTotals();
    if (!net) {
        noteFailure("network", net.error());
        return;
    }
    // The monotonic clock keeps a change of the system time out of the rates.
    const qint64 nowMs = m_clock.monotonicMs();
    if (m_prevNet) {
        // The real time since the baseline is used, not the nominal interval, so a late tick or a
        // failed reading in between doesn't inflate the rate: 2,048,000 bytes in 2 s give
        // 1,024,000 bytes per second.
        const double dt = double(nowMs - m_prevNet->atMs) / 1000.0;
        if (dt > 0) {
            // A total that went back (an interface went away) gives 0 for this one sample.
            const quint64 down = net->received >= m_prevNet->rx ? net->received - m_prevNet->rx : 0;
            // The totals are unsigned, so the comparison must come before the subtraction, which
            // would otherwise wrap to a huge number.
            const quint64 up = net->sent >= m_prevNet->tx ? net->sent - m_prevNet->tx : 0;
            m_netDownBps = double(down) / dt;
            m_netUpBps = double(up) / dt;
        }
    }
    m_prevNet = NetMark {net->received, net->sent, nowMs};
}

void SystemStatsMonitor::sampleBattery()
{
    const std::optional<BatteryReading> battery = m_power.battery();
    // Unlike the counters above, a missing battery clears the old figures, since it may have been
    // removed.
    if (!battery) {
        m_batteryPercent.reset();
        m_isCharging = false;
        return;
    }
    const double current = battery->current.value_or(0);
    // A full charge below 1 can't serve as a divisor; the percentage is then left out. Otherwise
    // 45 of 60 gives 75, and a missing current charge counts as 0.
    if (battery->maximum < 1)
        m_batteryPercent.reset();
    else
        m_batteryPercent = int(std::lround(current / battery->maximum * 100.0));
    m_isCharging = battery->charging;
}

void SystemStatsMonitor::noteFailure(const char *kind, const QString &error)
{
    // A counter that fails on every tick would otherwise write a line every 2 s.
    if (m_loggedFailures.contains(kind))
        return;
    m_loggedFailures.insert(kind);
    DebugLog::write([&] { return QStringLiteral("stats: %1").arg(error); });
}
