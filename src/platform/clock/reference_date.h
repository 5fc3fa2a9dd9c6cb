#pragma once

#include <QDateTime>

#include <cmath>
#include <optional>

// The date the stored files count from: their dates are seconds since 2001-01-01 00:00:00 UTC,
// fractional, as the files have always been written. The one place that date is named.
namespace ReferenceDate {

// Seconds from 1970-01-01 00:00 UTC to 2001-01-01 00:00 UTC.
inline constexpr qint64 kUnixSeconds = 978307200;

// The date as seconds since the reference date: the whole milliseconds between them, divided
// once, so the number is the nearest to the date and is written in the fewest digits.
[[nodiscard]] inline double secondsSince(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - kUnixSeconds * 1000) / 1000.0;
}

// The date so many seconds after the reference date, to the millisecond; nothing for a number
// that is no date: not finite, or beyond the range of dates.
[[nodiscard]] inline std::optional<QDateTime> dateAt(double seconds)
{
    const double ms = std::round((seconds + static_cast<double>(kUnixSeconds)) * 1000.0);
    // Beyond a few hundred thousand years a date is no date, and beyond 2^63 it has no integer.
    constexpr double kLimitMs = 8.64e15;
    if (!std::isfinite(ms) || std::fabs(ms) > kLimitMs)
        return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace ReferenceDate
