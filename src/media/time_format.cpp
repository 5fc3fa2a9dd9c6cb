#include "media/time_format.h"

#include <cmath>

namespace MediaTime {

QString format(double seconds)
{
    if (!(seconds > 0)) // NaN and negatives
        return QStringLiteral("0:00");
    constexpr double kMax = 999.0 * 3600.0 + 59.0 * 60.0 + 59.0;
    const auto s = static_cast<qint64>(std::floor(std::min(seconds, kMax)));
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace MediaTime
