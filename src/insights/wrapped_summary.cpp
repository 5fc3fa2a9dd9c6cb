/*
 * Builds the recap of a week or month and words it for display. make() turns a period and the
 * given time into a start and an end, asks whichever source callbacks are set for the figures
 * between them, and keeps the results as plain values. The text methods then work from that
 * finished summary without going back to the sources. An unset callback leaves its figure at zero
 * or absent. The current time is passed in, not read from a clock here.
 */
#include "insights/wrapped_summary.h"

#include "core/enum_table.h"
#include "core/locale_dates.h"

#include <cmath>

namespace {

struct PeriodInfo
{
    WrappedPeriod value;
    const char *raw;
};

// One table serves both directions, period to string and string to period. The assertion below
// ties its rows to the order of the enum.
constexpr EnumTable kPeriods {std::to_array<PeriodInfo>({
    {WrappedPeriod::lastWeek, "lastWeek"},
    {WrappedPeriod::thisWeek, "thisWeek"},
    {WrappedPeriod::lastMonth, "lastMonth"},
    {WrappedPeriod::thisMonth, "thisMonth"},
})};
static_assert(kPeriods.inDeclarationOrder());

constexpr double kMarathonKm = 42.195;
// In hours, so three minutes: a top app used for less than this is left out.
constexpr double kTopAppMinHours = 0.05;

// The history source looks its days up by this string, so the format has to match the source's
// keys.
QString dayKey(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Qt counts Monday as 1 and Sunday as 7, so a Wednesday steps back 2 days, a Sunday 6 and a Monday
// none.
QDateTime mondayOf(const QDateTime &now)
{
    const QDate d = now.date();
    return QDateTime(d.addDays(1 - d.dayOfWeek()), QTime(0, 0));
}

QDateTime firstOfMonth(const QDateTime &now)
{
    const QDate d = now.date();
    return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0));
}

// One decimal below ten, whole numbers from ten (halves away from zero).
QString amount(double value, const char *unit)
{
    if (value < 10)
        return QString::asprintf("%.1f %s", value, unit);
    return QStringLiteral("%1 %2").arg(static_cast<qint64>(std::round(value))).arg(QLatin1String(unit));
}

// Adds the history up one day at a time, with the end exclusive. A current week ending Wednesday
// 15:00 includes Wednesday, whose midnight lies before the end; a past week ending Monday 00:00
// leaves that Monday out. A day without an entry adds zero.
WrappedSummary::PeriodHistory summedHistory(
    const WrappedSummary::Sources &src, const QDateTime &start, const QDateTime &end)
{
    WrappedSummary::PeriodHistory out;
    for (QDateTime day = start; day < end; day = day.addDays(1)) {
        const WrappedSummary::HistoryDay h = src.historyDay
            ? src.historyDay(dayKey(day.date())).value_or(WrappedSummary::HistoryDay {})
            : WrappedSummary::HistoryDay {};
        out.focusBlocks += h.focusBlocks;
        out.focusMinutes += h.focusMinutes;
        out.meetingsJoined += h.meetingsJoined;
        out.aiTokens += h.aiTokens;
        // The walk goes forward, which keeps this list oldest first; make() relies on that to
        // settle ties.
        if (h.focusMinutes > 0)
            out.focusDays.emplace_back(day.date(), h.focusMinutes);
    }
    return out;
}

} // namespace

QString WrappedPeriods::rawValue(WrappedPeriod period)
{
    return kPeriods.rawValue(period);
}

std::optional<WrappedPeriod> WrappedPeriods::fromRawValue(const QString &raw)
{
    return kPeriods.fromRawValue(raw);
}

bool WrappedPeriods::isMonth(WrappedPeriod period)
{
    return period == WrappedPeriod::lastMonth || period == WrappedPeriod::thisMonth;
}

bool WrappedPeriods::isPast(WrappedPeriod period)
{
    return period == WrappedPeriod::lastWeek || period == WrappedPeriod::lastMonth;
}

std::pair<QDateTime, QDateTime> WrappedPeriods::range(WrappedPeriod period, const QDateTime &now)
{
    switch (period) {
    case WrappedPeriod::thisWeek:
        return {mondayOf(now), now};
    case WrappedPeriod::thisMonth:
        return {firstOfMonth(now), now};
    case WrappedPeriod::lastWeek: {
        const QDateTime end = mondayOf(now);
        // Stepping by calendar days and setting midnight anew keeps a clock change within the week
        // from shifting the start by an hour.
        return {QDateTime(end.date().addDays(-7), QTime(0, 0)), end};
    }
    case WrappedPeriod::lastMonth:
        break;
    }
    // Reached for last month. In January, going back one month gives 1 December of the year
    // before.
    const QDateTime end = firstOfMonth(now);
    return {QDateTime(end.date().addMonths(-1), QTime(0, 0)), end};
}

WrappedPeriod WrappedPeriods::defaultPeriod(const QDateTime &now)
{
    // Tested before the weekday, so Monday the 2nd offers last month and Monday the 9th offers
    // last week.
    if (now.date().day() <= 3)
        return WrappedPeriod::lastMonth;
    if (now.date().dayOfWeek() == Qt::Monday)
        return WrappedPeriod::lastWeek;
    return WrappedPeriod::thisWeek;
}

WrappedSummary WrappedSummary::make(WrappedPeriod period, const QDateTime &now, const Sources &src)
{
    WrappedSummary s;
    s.period = period;
    std::tie(s.start, s.end) = WrappedPeriods::range(period, now);
    const bool month = WrappedPeriods::isMonth(period);

    // Figures for the whole period replace the daily sum entirely; historyDay is not asked then.
    const PeriodHistory h = src.periodHistory ? src.periodHistory(period, s.start) : summedHistory(src, s.start, s.end);
    s.focusBlocks = h.focusBlocks;
    s.focusMinutes = h.focusMinutes;
    s.meetingsJoined = h.meetingsJoined;
    const std::vector<std::pair<QDate, qint64>> &focusDays = h.focusDays;

    // One second back turns a past week's end from Monday 00:00 into Sunday 23:59:59, so the date
    // it names still belongs to the period. The token and project sources below get the exclusive
    // end itself.
    const QDateTime last = s.end.addSecs(-1);
    if (src.cursorMeters) {
        double metres = 0;
        for (const auto &[day, m] : src.cursorMeters(s.start, last))
            metres += m;
        s.cursorKm = metres / 1000.0;
    }
    if (src.screenTime) {
        const auto apps = src.screenTime(s.start, last);
        // Looks at the first entry alone, so the source has to list the most used app first. Its
        // seconds become hours: 150 s is about 0.042 h and is dropped, 180 s is 0.05 h and stays.
        if (!apps.empty() && apps.front().second / 3600.0 >= kTopAppMinHours)
            s.topApp = std::make_pair(apps.front().first, apps.front().second / 3600.0);
    }
    const qint64 modelTokens = src.aiTokens ? src.aiTokens(s.start, s.end) : 0;
    // The larger count, not the sum, so tokens known to both are not counted twice: 900 and 700
    // give 900.
    s.aiTokens = std::max(modelTokens, h.aiTokens);
    if (src.topProject)
        s.topProject = src.topProject(s.start, s.end);

    if (!focusDays.empty() && s.focusBlocks >= 1) {
        auto best = focusDays.front();
        for (const auto &d : focusDays)
            if (d.second > best.second)
                best = d; // ties keep the earliest day
        // A weekday alone is unique within a week, but a month has at least four of each, so there
        // the date is added.
        s.mostFocusedDay = LocaleDates::format(best.first, month ? "EEEEdMMM" : "EEEE");
    }
    // Set when the history begins inside the period or after it; trackingBeganAfter() tells the
    // two apart.
    if (const auto since = src.trackingSince ? src.trackingSince() : std::nullopt; since && *since > s.start)
        s.partialSince = since;
    return s;
}

QString WrappedSummary::rangeText() const
{
    // The reader sees both ends as included, so the exclusive Monday of a past week is shown as
    // Sunday.
    const QDateTime last = end.addSecs(-1);
    return LocaleDates::dayMonth(start.date()) + QStringLiteral(" \u2013 ") + LocaleDates::dayMonth(last.date());
}

QString WrappedSummary::title() const
{
    if (!WrappedPeriods::isMonth(period))
        return QStringLiteral("Your week");
    return QStringLiteral("Your ") + LocaleDates::format(start.date(), "MMMM");
}

QString WrappedSummary::focusHoursText() const
{
    return amount(static_cast<double>(focusMinutes) / 60.0, "h");
}

QString WrappedSummary::cursorText() const
{
    return amount(cursorKm, "km");
}

QString WrappedSummary::cursorMilestone() const
{
    const double km = cursorKm;
    // Twice the marathon distance. The quotient is cut, not rounded: 120 km is 2.84 marathons and
    // reads as 2. The tests run from the longest distance down, so the first match is the greatest
    // one reached.
    if (km >= 84.39)
        return QStringLiteral("Your cursor ran %1 marathons").arg(static_cast<qint64>(km / kMarathonKm));
    if (km >= kMarathonKm)
        return QStringLiteral("Your cursor ran a marathon");
    if (km >= 21.1)
        return QStringLiteral("Your cursor ran a half marathon");
    if (km >= 10)
        return QStringLiteral("Your cursor ran a 10K");
    if (km >= 5)
        return QStringLiteral("Your cursor ran a 5K");
    if (km >= 1)
        return QStringLiteral("Your cursor travelled ") + cursorText();
    return QStringLiteral("Your cursor travelled %1 m").arg(static_cast<qint64>(std::round(km * 1000)));
}

QString WrappedSummary::highlight() const
{
    if (isEmpty()) {
        switch (period) {
        case WrappedPeriod::lastWeek:
            return QStringLiteral("Nothing was recorded last week");
        case WrappedPeriod::thisWeek:
            return QStringLiteral("Nothing recorded this week yet");
        case WrappedPeriod::lastMonth:
            return QStringLiteral("Nothing was recorded last month");
        case WrappedPeriod::thisMonth:
            break;
        }
        return QStringLiteral("Nothing recorded this month yet");
    }
    return mostFocusedDay ? QStringLiteral("Your most focused day was ") + *mostFocusedDay : cursorMilestone();
}

QString WrappedSummary::trackingNote() const
{
    if (!partialSince)
        return {};
    const QString date = LocaleDates::dayMonth(partialSince->date());
    // History that began after the period ended covers none of it.
    if (trackingBeganAfter())
        return QStringLiteral("Tracking began ") + date + QStringLiteral(", after this period");
    return QStringLiteral("Tracking since ") + date;
}
