#pragma once

#include "core/palette.h"

#include <QString>

#include <array>
#include <optional>

class SystemStatsMonitor;

// What one gauge tile of the stats page shows.
struct GaugeTile
{
    QString title;
    QString icon;
    Rgba color;
    double progress = 0; // 0...1 expected
    QString value; // the large figure
    QString sub; // the caption line
    double valueSize = 24;
    // Whether the gauge's centre shows the percentage: not for a battery that is not there,
    // where "0%" would read as an empty one.
    bool centrePercent = true;
    friend bool operator==(const GaugeTile &, const GaugeTile &) = default;
};

// The figures the tiles are made from (the sampler's published values).
struct StatsFigures
{
    double cpu = 0;
    quint64 memoryUsed = 0;
    quint64 memoryTotal = 0;
    quint64 diskFree = 0;
    quint64 diskTotal = 0;
    double netDownBps = 0;
    double netUpBps = 0;
    std::optional<int> batteryPercent;
    bool isCharging = false;

    [[nodiscard]] static StatsFigures of(const SystemStatsMonitor &monitor);
};

namespace StatsTiles {
// 0.424 → "42%" (halves away from zero).
[[nodiscard]] QString percent(double fraction);
// Binary gigabytes: "16.0 GB", and no decimal from 100 GB on ("128 GB").
[[nodiscard]] QString gb(quint64 bytes);
// Bytes per second: "0 KB/s" below one byte, else the byte-count text with "/s".
[[nodiscard]] QString rate(double bytesPerSecond);
// The whole percentage in a gauge's centre: 0 below 0, capped at 100.
[[nodiscard]] int gaugePercent(double progress);

// The six tiles in reading order: CPU, Memory, Storage; Network, Battery, Free Disk.
[[nodiscard]] std::array<GaugeTile, 6> make(const StatsFigures &figures);
} // namespace StatsTiles
