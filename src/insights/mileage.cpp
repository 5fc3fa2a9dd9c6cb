/*
 * Turns metres into short display text; a negative or non-finite figure reads as zero.
 */
#include "insights/mileage.h"

#include <cmath>

QString Mileage::format(double meters)
{
    if (!std::isfinite(meters) || meters < 0)
        return QStringLiteral("0 m");
    if (meters >= 1000)
        return QString::asprintf("%.1f km", meters / 1000.0);
    return QStringLiteral("%1 m").arg(static_cast<qint64>(std::round(meters)));
}
