/*
 * Works out the numbers and short texts the dashboard shows, from plain values and without
 * touching a widget. Odd input such as a zero budget, an invalid date or a page past the end gives
 * a harmless figure instead of an error.
 */
#include "dashboard/dash_texts.h"

#include "focus/day_progress.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace DashTexts {

QString compactWindow(int startMinutes, int endMinutes)
{
    const auto f = [](int m) {
        const int h = m / 60;
        const int r = m - 60 * h;
        return r == 0 ? QString::number(h) : QString::asprintf("%d:%02d", h, std::abs(r));
    };
    return f(startMinutes) + QStringLiteral(" \u2013 ") + f(endMinutes);
}

DayAmount dayAmount(const DayProgress &progress)
{
    switch (progress.stage) {
    case DayProgress::Stage::after:
        return {QStringLiteral("Day done"), QString(), false};
    case DayProgress::Stage::before:
    case DayProgress::Stage::during:
        break;
    }
    // "Ends in 2h 5m" → "2h 5m".
    const QStringList words = progress.headline.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Drops the headline's first two words, so its wording matters here; with two words or fewer
    // the amount is empty.
    const QString amount = words.mid(2).join(QLatin1Char(' '));
    const bool during = progress.stage == DayProgress::Stage::during;
    return {amount, during ? QStringLiteral("left today") : QStringLiteral("until start"), during};
}

QString hoursMinutes(double seconds)
{
    // Infinity and NaN are sorted out before the cast, which is undefined for them.
    const qint64 s = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
    const qint64 m = (s % 3600) / 60;
    if (s < 3600)
        return QString::number(m) + QLatin1Char('m');
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number(m) + QLatin1Char('m');
}

WindowFigures window(qint64 tokens, qint64 budget)
{
    if (budget < 1)
        return {};
    const double r = double(tokens) / double(budget);
    // Twice the budget gives a full bar, 150 % and the warning; half of it gives 0.5, 50 % and
    // none.
    return {std::clamp(r, 0.0, 1.0), static_cast<int>(std::min(r, 1.5) * 100), r >= 0.8};
}

double windowTimeLeft(const QDateTime &start, const QDateTime &now)
{
    if (!start.isValid() || !now.isValid())
        return 0;
    return std::max(double(now.msecsTo(start.addSecs(5 * 3600))) / 1000.0, 0.0);
}

int meterPercent(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::lround(value * 100));
}

double fraction(quint64 part, quint64 total)
{
    return total == 0 ? 0 : double(part) / double(total);
}

int Paging::pages() const
{
    if (perPage < 1 || count <= 0)
        return 1;
    // Rounds up: 11 apps at 5 per page give (11 + 4) / 5 = 3 pages.
    return std::max(1, (count + perPage - 1) / perPage);
}

int Paging::shown() const
{
    // A stored page 4 of 3 pages shows as index 2, and back() then leads to 1.
    return std::clamp(page, 0, pages() - 1);
}

int Paging::back() const
{
    return std::max(shown() - 1, 0);
}

int Paging::forward() const
{
    return std::min(shown() + 1, pages() - 1);
}

QString Paging::counter() const
{
    return QString::number(shown() + 1) + QLatin1Char('/') + QString::number(pages());
}

ToggleGrid toggleGrid(int chosen)
{
    ToggleGrid g;
    g.shown = std::clamp(chosen, 0, 10);
    g.small = g.shown > 5;
    g.buttonSize = g.small ? 30 : 34;
    g.symbolSize = g.small ? 12.5 : 14;
    g.spacing = g.small ? 6 : 7;
    // At least one column, even with no toggles, because the next line divides by it. Seven
    // toggles give 5 columns and (7 + 4) / 5 = 2 rows; none give 0 rows.
    g.columns = std::max(1, std::min(g.shown, 5));
    g.rows = (g.shown + g.columns - 1) / g.columns;
    return g;
}

} // namespace DashTexts
