#pragma once

#include "platform/clock/reference_date.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

// Dates in the calculator's stored values are seconds since 2001-01-01 00:00 UTC.
namespace CalcTime {

inline QDateTime referenceDate()
{
    return QDateTime::fromSecsSinceEpoch(ReferenceDate::kUnixSeconds, QTimeZone::utc());
}

inline double toReferenceSeconds(const QDateTime &when)
{
    return double(referenceDate().msecsTo(when)) / 1000.0;
}

inline QDateTime fromReferenceSeconds(double seconds)
{
    const double ms = std::clamp(seconds * 1000.0, -9.0e15, 9.0e15);
    return referenceDate().addMSecs(std::llround(ms)).toLocalTime();
}

} // namespace CalcTime
