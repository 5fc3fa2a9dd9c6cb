/*
 * Formats times, token counts and fractions as short strings; the functions share no state, and
 * differ mainly in which way they round.
 */
#include "app/collapsed_text.h"

#include <cmath>

namespace CollapsedText {

QString countdown(const QDateTime &start, const QDateTime &now)
{
    const double d = now.msecsTo(start) / 1000.0;
    if (d <= 0)
        return QStringLiteral("Now");
    if (d < 60)
        return QStringLiteral("<1m");
    // Rounds up, so 60 s gives "1m" and 61 s gives "2m".
    return QStringLiteral("%1m").arg(static_cast<qint64>(std::ceil(d / 60.0)));
}

QString compactTokens(qint64 tokens)
{
    if (tokens <= 999)
        return QString::number(tokens);
    // 999,950 and up read "1000.0k", as the AI page writes them.
    if (tokens <= 999'999)
        return QString::asprintf("%.1fk", tokens / 1000.0);
    return QString::asprintf("%.2fM", tokens / 1'000'000.0);
}

QString compactStopwatch(double elapsedSeconds)
{
    // Rounds down to count only completed seconds; negative input becomes 00:00.
    const auto s = static_cast<qint64>(std::max(0.0, std::floor(elapsedSeconds)));
    if (s < 3600)
        return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString quickTimer(double remainingSeconds)
{
    // Rounds up, so 0.4 s left still reads 00:01 and zero appears only when time has run out.
    const auto s = static_cast<qint64>(std::max(0.0, std::ceil(remainingSeconds)));
    if (s < 3600)
        return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString percent(double progress)
{
    // Truncates, so 0.999 stays "99%"; the small addend keeps 0.29, whose product falls just under
    // 29, from showing 28.
    return QStringLiteral("%1%").arg(static_cast<int>(std::trunc(progress * 100.0 + 1e-9)));
}

} // namespace CollapsedText
