#include "agents/ai_format.h"

#include <cmath>
#include <limits>

namespace AIFormat {
namespace {
qint64 wholeSeconds(double x)
{
    if (std::isnan(x) || x < 0)
        return 0;
    if (x >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(x);
}
} // namespace

QString tokens(qint64 n)
{
    if (n <= 999)
        return QString::number(n);
    if (n <= 999999)
        return QString::asprintf("%.1fk", double(n) / 1000.0);
    if (n <= 999999999)
        return QString::asprintf("%.2fM", double(n) / 1000000.0);
    return QString::asprintf("%.2fB", double(n) / 1000000000.0);
}

QString duration(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    if (s < 3600)
        return QString::asprintf("%lldm %02llds", s / 60, s % 60);
    return QString::asprintf("%lldh %02lldm", s / 3600, (s % 3600) / 60);
}

QString remaining(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    const qint64 m = (s % 3600) / 60;
    if (s < 3600)
        return QString::number(m) + QLatin1Char('m');
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number(m) + QLatin1Char('m');
}

QString cost(double usd)
{
    if (!(usd > 0))
        return QStringLiteral("$0");
    if (usd < 0.01)
        return QStringLiteral("<$0.01");
    return QString::asprintf("$%.2f", usd);
}

} // namespace AIFormat
