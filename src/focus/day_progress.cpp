/*
 * Places a moment within a workday given as minute offsets from the start of a day, and words the
 * result for display. make turns both ends of the window into instants through instantAt, compares
 * now with them and passes the distance to span. instantAt searches the zone's offsets itself, so
 * this code decides what a repeated or skipped wall-clock time means. No state is kept between
 * calls.
 */
#include "focus/day_progress.h"

#include "platform/clock/reference_date.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const char *const kTips[8] = {
    "Eyes need rest too. Look at something far away.",
    "Stand up and stretch for a minute.",
    "Drink some water before the next task.",
    "One thing at a time. Finish, then switch.",
    "Unclench your jaw and drop your shoulders.",
    "Close the tabs you are not using.",
    "Write down the next step before you stop.",
    "Take three slow breaths. Then continue.",
};

// Rounds down where C++ division truncates toward zero. For -30 minutes, -30 / 1440 is 0 with a
// remainder, so q becomes -1 and instantAt lands on the previous day at 23:30.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString clockLabel(int minutes)
{
    // An end past midnight wraps, so 1800 reads 06:00.
    int m = minutes % 1440;
    if (m < 0)
        m += 1440;
    return QString::asprintf("%02d:%02d", m / 60, m % 60);
}

} // namespace

QDateTime DayProgress::instantAt(const QDate &date, int minutes, const QTimeZone &zone)
{
    const qint64 days = floorDiv(minutes, 1440);
    const int rest = static_cast<int>(minutes - days * 1440);
    const QDate day = date.addDays(days);
    // The wall-clock time as if it were UTC; each offset in force near it gives a candidate.
    const qint64 wallMs = QDateTime(day, QTime(rest / 60, rest % 60), QTimeZone::utc()).toMSecsSinceEpoch();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(wallMs - 2 * 86400000LL, QTimeZone::utc());
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(wallMs + 2 * 86400000LL, QTimeZone::utc());
    std::set<int> offsets {zone.offsetFromUtc(from)};
    const QTimeZone::OffsetDataList transitions = zone.transitions(from, to);
    for (const QTimeZone::OffsetData &t : transitions)
        offsets.insert(t.offsetFromUtc);
    std::optional<qint64> first;
    for (int offset : offsets) {
        const qint64 candidate = wallMs - offset * 1000LL;
        // A candidate counts only if the zone uses that offset at that very instant. When clocks
        // go back from +2 to +1, 02:30 passes as both 00:30 and 01:30 UTC, and the earlier one is
        // kept.
        if (zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(candidate, QTimeZone::utc())) == offset)
            first = first ? std::min(*first, candidate) : candidate;
    }
    if (first)
        return QDateTime::fromMSecsSinceEpoch(*first, zone);
    // In a gap: the transition that skipped the time is the next valid instant.
    for (const QTimeZone::OffsetData &t : transitions) {
        const qint64 at = t.atUtc.toMSecsSinceEpoch();
        const int before = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(at - 1, QTimeZone::utc()));
        // When clocks jump from +1 to +2 at 01:00 UTC, this range is 02:00 up to but not including
        // 03:00. A wall time of 02:30 falls inside and becomes 01:00 UTC, which the zone shows as
        // 03:00.
        if (wallMs >= at + before * 1000LL && wallMs < at + t.offsetFromUtc * 1000LL)
            return QDateTime::fromMSecsSinceEpoch(at, zone);
    }
    return QDateTime(day, QTime(rest / 60, rest % 60), zone);
}

DayProgress DayProgress::make(const QDateTime &now, int startMinutes, int endMinutes, const QTimeZone &zone)
{
    const QDate today = now.toTimeZone(zone).date();
    const QDateTime start = instantAt(today, startMinutes, zone);
    const QDateTime end = instantAt(today, std::max(startMinutes + 1, endMinutes), zone);

    DayProgress p;
    p.windowLabel = clockLabel(startMinutes) + QStringLiteral(" \u2013 ") + clockLabel(endMinutes);
    const double since2001 = ReferenceDate::secondsSince(now);
    // The mask keeps the index in 0 to 7, even for a negative count, so it must change together
    // with the size of kTips.
    p.tip = QString::fromUtf8(kTips[static_cast<qint64>(since2001 / 600.0) & 7]);

    if (now < start) {
        p.stage = Stage::before;
        p.fraction = 0;
        p.headline = QStringLiteral("Starts in ") + span(now.msecsTo(start) / 1000.0);
    } else if (now >= end) {
        p.stage = Stage::after;
        p.fraction = 1;
        p.headline = QStringLiteral("Day done");
    } else {
        p.stage = Stage::during;
        const double length = static_cast<double>(start.msecsTo(end));
        // Measured in elapsed time, so a clock change inside the window counts. Two hours into an
        // eight-hour window gives 0.25.
        p.fraction = length > 0 ? std::clamp(static_cast<double>(start.msecsTo(now)) / length, 0.0, 1.0) : 0.0;
        p.headline = QStringLiteral("Ends in ") + span(now.msecsTo(end) / 1000.0);
    }
    return p;
}

QString DayProgress::span(double seconds)
{
    const qint64 s = static_cast<qint64>(std::ceil(seconds));
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    if (s < 60)
        return QStringLiteral("<1m");
    if (s < 3600)
        return QStringLiteral("%1m").arg(m);
    if (m == 0)
        return QStringLiteral("%1h").arg(h);
    return QStringLiteral("%1h %2m").arg(h).arg(m);
}
