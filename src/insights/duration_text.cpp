#include "insights/duration_text.h"

#include <cmath>

QString DurationText::shortText(double seconds)
{
    // Halves round away from zero; anything not a sensible count reads as nothing.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e12)
        return QStringLiteral("0s");
    const auto s = static_cast<qint64>(std::round(seconds));
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1m").arg(s / 60);
    return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
}
