/*
 * Turns one set of system figures into the six gauge tiles of the stats page. StatsFigures::of()
 * copies the sampler's values into a plain struct, and make() derives each tile's gauge share,
 * large figure and caption from that struct alone. The small helpers do the scaling and rounding
 * and cover the cases without a meaningful value, such as a zero total or no battery.
 */
#include "tools/stats_tiles.h"

#include "core/byte_format.h"
#include "tools/system_stats_monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

StatsFigures StatsFigures::of(const SystemStatsMonitor &m)
{
    return StatsFigures {m.cpu(), m.memoryUsed(), m.memoryTotal(), m.diskFree(), m.diskTotal(), m.netDownBps(),
        m.netUpBps(), m.batteryPercent(), m.isCharging()};
}

namespace StatsTiles {

namespace {

double share(quint64 part, quint64 whole)
{
    // An unknown total gives an empty gauge instead of a division by zero.
    return whole == 0 ? 0.0 : double(part) / double(whole);
}

QString byteText(quint64 bytes)
{
    // The formatter gets a signed count, so larger values are capped at the signed maximum instead
    // of turning negative.
    return formatByteCount(qint64(std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max()))));
}

// Full at 100000 KiB/s, growing logarithmically below.
double networkScale(double bytesPerSecond)
{
    // Adding 1 before the logarithm makes no traffic come out as exactly 0. For example, 1 MiB/s
    // is 1024 KiB/s, and log2(1025) / log2(100001) is about 0.60.
    const double kb = std::max(bytesPerSecond, 0.0) / 1024.0;
    return std::min(std::log2(kb + 1.0) / std::log2(100001.0), 1.0);
}

QString batteryIcon(const StatsFigures &f)
{
    // Charging goes before the level, so the bolt shows at any percentage.
    if (f.isCharging)
        return QStringLiteral("bolt.fill");
    if (!f.batteryPercent)
        return QStringLiteral("battery.0percent");
    const int p = *f.batteryPercent;
    // Each limit belongs to the lower icon: 25 gives the 25 icon, 26 the 50 icon and 76 the full
    // one. A battery at 0 also gets the 25 icon, as the empty one stands for no reading.
    if (p <= 25)
        return QStringLiteral("battery.25percent");
    if (p <= 50)
        return QStringLiteral("battery.50percent");
    if (p <= 75)
        return QStringLiteral("battery.75percent");
    return QStringLiteral("battery.100percent");
}

} // namespace

QString percent(double fraction)
{
    return QString::number(std::lround(fraction * 100.0)) + QLatin1Char('%');
}

QString gb(quint64 bytes)
{
    const double g = double(bytes) / double(1ULL << 30);
    return g >= 100 ? QString::asprintf("%.0f GB", g) : QString::asprintf("%.1f GB", g);
}

QString rate(double bytesPerSecond)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
    if (!(bytesPerSecond >= 1.0))
        return QStringLiteral("0 KB/s");
    const double capped = std::min(bytesPerSecond, double(std::numeric_limits<qint64>::max()));
    return formatByteCount(qint64(capped)) + QStringLiteral("/s");
}

int gaugePercent(double progress)
{
    // Negative progress is caught here and the upper end by the cap below, so 1.3 shows as 100.
    if (progress < 0)
        return 0;
    return int(std::lround(std::min(progress, 1.0) * 100.0));
}

std::array<GaugeTile, 6> make(const StatsFigures &f)
{
    // Capping free space at the total keeps the unsigned subtraction below from wrapping. With a
    // total of 500 and 125 free, used is 375, the Storage gauge stands at 0.75 and the Free Disk
    // gauge at 0.25.
    const quint64 free = std::min(f.diskFree, f.diskTotal);
    const quint64 used = f.diskTotal - free;
    const double memory = share(f.memoryUsed, f.memoryTotal);
    const double storage = share(used, f.diskTotal);
    const double freeShare = share(free, f.diskTotal);
    const bool battery = f.batteryPercent.has_value();

    // The order is the reading order on the page. The Network gauge follows the download rate
    // alone, with the upload in the caption. The last Battery field hides the centre percentage
    // when there is no battery.
    return {{
        {QStringLiteral("CPU"), QStringLiteral("cpu"), NotchPalette::positive, f.cpu, percent(f.cpu),
            QStringLiteral("Usage"), 24},
        {QStringLiteral("Memory"), QStringLiteral("memorychip"), NotchPalette::blue, memory, percent(memory),
            gb(f.memoryUsed) + QStringLiteral(" / ") + gb(f.memoryTotal), 24},
        {QStringLiteral("Storage"), QStringLiteral("internaldrive"), NotchPalette::positive, storage, percent(storage),
            byteText(free) + QStringLiteral(" free"), 24},
        {QStringLiteral("Network"), QStringLiteral("globe"), NotchPalette::positive, networkScale(f.netDownBps),
            rate(f.netDownBps), QStringLiteral("↑ ") + rate(f.netUpBps), 20},
        {QStringLiteral("Battery"), batteryIcon(f), f.isCharging ? NotchPalette::positive : NotchPalette::blue,
            battery ? *f.batteryPercent / 100.0 : 0.0,
            battery ? QString::number(*f.batteryPercent) + QLatin1Char('%') : QStringLiteral("—"),
            !battery           ? QStringLiteral("No battery")
                : f.isCharging ? QStringLiteral("Charging")
                               : QStringLiteral("On battery"),
            24, battery},
        {QStringLiteral("Free Disk"), QStringLiteral("externaldrive"), NotchPalette::blue, freeShare, byteText(free),
            percent(freeShare) + QStringLiteral(" free"), 20},
    }};
}

} // namespace StatsTiles
