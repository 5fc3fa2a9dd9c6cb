/*
 * Covers the calculation behind the recap: turning a period and a moment into a date range,
 * gathering figures for it, and wording the result. WrappedSummary::make() takes the range from
 * WrappedPeriods and queries the callbacks in Sources, and the text methods work on the summary it
 * returns. The moment is passed in, so nothing here depends on the real date. Callbacks may be
 * left unset, and the tests set only those they need.
 */
#include "insights/wrapped_summary.h"

#include <gtest/gtest.h>

namespace {

// The hour defaults to noon, so a bare date lies well inside its day. Range boundaries pass 0
// explicitly.
QDateTime at(int y, int m, int d, int h = 12, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

TEST(WrappedPeriods, RangesStartOnMondayAndAtTheFirstOfTheMonth)
{
    struct Case
    {
        WrappedPeriod period;
        QDateTime now, start, end;
    };
    const QDateTime sunday = at(2026, 3, 8, 18);
    const QDateTime mondayMidnight = at(2026, 3, 9, 0);
    // Ranges are half open. A running period ends at now, a finished one where its successor
    // starts, so Monday at midnight gives this week a range of no length. Sunday 8 March still
    // belongs to the week of 2 March, and last month seen from January lies in the previous year.
    const Case cases[] = {
        {WrappedPeriod::thisWeek, sunday, at(2026, 3, 2, 0), sunday},
        {WrappedPeriod::thisWeek, mondayMidnight, mondayMidnight, mondayMidnight},
        {WrappedPeriod::lastWeek, sunday, at(2026, 2, 23, 0), at(2026, 3, 2, 0)},
        {WrappedPeriod::thisMonth, sunday, at(2026, 3, 1, 0), sunday},
        {WrappedPeriod::lastMonth, at(2026, 3, 1, 9), at(2026, 2, 1, 0), at(2026, 3, 1, 0)},
        {WrappedPeriod::lastMonth, at(2026, 1, 15), at(2025, 12, 1, 0), at(2026, 1, 1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            c.now.toString(Qt::ISODate).toStdString() + " " + WrappedPeriods::rawValue(c.period).toStdString());
        const auto [start, end] = WrappedPeriods::range(c.period, c.now);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
    // 3 March is a Tuesday early in the month, so last month is offered. By the 9th only the
    // Monday counts, and on the 10th neither does.
    EXPECT_EQ(WrappedPeriods::defaultPeriod(at(2026, 3, 3)), WrappedPeriod::lastMonth);
    EXPECT_EQ(WrappedPeriods::defaultPeriod(at(2026, 3, 9)), WrappedPeriod::lastWeek); // a Monday
    EXPECT_EQ(WrappedPeriods::defaultPeriod(at(2026, 3, 10)), WrappedPeriod::thisWeek);
    EXPECT_EQ(WrappedPeriods::fromRawValue(QStringLiteral("lastMonth")), WrappedPeriod::lastMonth);
    // Raw values are matched case by case, and an unknown one gives nullopt rather than some
    // default period.
    EXPECT_EQ(WrappedPeriods::fromRawValue(QStringLiteral("LastMonth")), std::nullopt);
}

TEST(WrappedSummary, TextsFollowTheirThresholds)
{
    WrappedSummary s;
    // One decimal below ten hours, whole hours from there on: 570 minutes are 9.5 h, while 630 are
    // 10.5 and round to 11.
    const std::vector<std::pair<qint64, const char *>> hours
        = {{570, "9.5 h"}, {600, "10 h"}, {630, "11 h"}, {0, "0.0 h"}};
    for (const auto &[minutes, text] : hours) {
        s.focusMinutes = minutes;
        EXPECT_EQ(s.focusHoursText(), QString::fromUtf8(text));
    }
    // Thresholds include their own value: 84.39 km is exactly twice 42.195, and 84.38 falls back
    // to a single marathon. Below a kilometre the text changes to metres, so 0.4567 km reads 457
    // m.
    const std::vector<std::pair<double, const char *>> miles
        = {{84.39, "Your cursor ran 2 marathons"}, {84.38, "Your cursor ran a marathon"},
            {21.1, "Your cursor ran a half marathon"}, {12.4, "Your cursor ran a 10K"}, {5, "Your cursor ran a 5K"},
            {1.0, "Your cursor travelled 1.0 km"}, {0.4567, "Your cursor travelled 457 m"}};
    for (const auto &[km, text] : miles) {
        s.cursorKm = km;
        EXPECT_EQ(s.cursorMilestone(), QString::fromUtf8(text)) << km;
    }
    s.period = WrappedPeriod::lastMonth;
    std::tie(s.start, s.end) = WrappedPeriods::range(WrappedPeriod::lastMonth, at(2026, 3, 1, 9));
    EXPECT_EQ(s.title(), QStringLiteral("Your February"));
    // The end is 1 March at midnight and lies outside the period, so the text names the day before
    // it.
    EXPECT_EQ(s.rangeText(), QStringLiteral("Feb 1 \u2013 Feb 28"));
    s.period = WrappedPeriod::thisWeek;
    // The dates are still February's: a week's title depends on the period alone.
    EXPECT_EQ(s.title(), QStringLiteral("Your week"));
}

TEST(WrappedSummary, GathersTheFiguresOfThePeriod)
{
    QMap<QString, WrappedSummary::HistoryDay> days;
    days.insert(QStringLiteral("2026-03-03"), {2, 90, 1, 1000});
    days.insert(QStringLiteral("2026-03-05"), {3, 90, 0, 500});
    days.insert(QStringLiteral("2026-03-01"), {9, 900, 9, 9}); // the Sunday before: outside
    WrappedSummary::Sources src;
    src.historyDay = [&](const QString &k) -> std::optional<WrappedSummary::HistoryDay> {
        if (!days.contains(k))
            return std::nullopt;
        return days.value(k);
    };
    src.trackingSince = [] { return at(2026, 3, 4, 0); };
    QDateTime cursorFrom, cursorTo;
    // Keeps the bounds it was asked for, so the test can check them after make() returns.
    src.cursorMeters = [&](const QDateTime &from, const QDateTime &to) {
        cursorFrom = from;
        cursorTo = to;
        return std::vector<std::pair<QDate, double>> {{from.date(), 600}, {to.date(), 900}};
    };
    // Captured by reference, so raising it later changes what the same source reports.
    double topSeconds = 170;
    src.screenTime = [&](const QDateTime &, const QDateTime &) {
        return std::vector<std::pair<QString, double>> {{QStringLiteral("Files"), topSeconds}};
    };
    src.aiTokens = [](const QDateTime &, const QDateTime &) { return qint64(1200); }; // fewer than the history
    src.topProject = [](const QDateTime &, const QDateTime &) {
        return std::optional<std::pair<QString, qint64>>({QStringLiteral("velmora"), 900});
    };

    const QDateTime now = at(2026, 3, 8, 18); // Sunday
    WrappedSummary s = WrappedSummary::make(WrappedPeriod::thisWeek, now, src);
    // Only 3 and 5 March count: 2 + 3 blocks and 90 + 90 minutes. The nine blocks of 1 March would
    // show at once if the range began a day early.
    EXPECT_EQ(s.focusBlocks, 5);
    EXPECT_EQ(s.focusMinutes, 180);
    EXPECT_EQ(s.meetingsJoined, 1);
    // The history's 1000 + 500 beats the 1200 from the token source: the larger figure is kept,
    // not the sum.
    EXPECT_EQ(s.aiTokens, 1500);
    // 600 m and 900 m from two days, added up and turned into kilometres.
    EXPECT_DOUBLE_EQ(s.cursorKm, 1.5);
    EXPECT_EQ(cursorFrom, at(2026, 3, 2, 0));
    // The source gets the last second inside the period. With a period ending at midnight, the end
    // itself would already name the next day.
    EXPECT_EQ(cursorTo, now.addSecs(-1));
    EXPECT_FALSE(s.topApp); // under three minutes
    EXPECT_EQ(s.mostFocusedDay, QStringLiteral("Tuesday")); // a tie goes to the earlier day
    EXPECT_EQ(s.partialSince, at(2026, 3, 4, 0));
    EXPECT_FALSE(s.trackingBeganAfter());
    ASSERT_TRUE(s.topProject);

    // Exactly three minutes is enough for a top app, and 180 seconds are stored as 0.05 hours.
    topSeconds = 180;
    s = WrappedSummary::make(WrappedPeriod::lastWeek, now, src);
    ASSERT_TRUE(s.topApp);
    EXPECT_DOUBLE_EQ(s.topApp->second, 0.05);
    // Last week runs from 23 February to 1 March, so this time only the Sunday entry counts.
    EXPECT_EQ(s.focusBlocks, 9);
    // Tracking began after last week ended: the history does not cover it.
    EXPECT_EQ(s.partialSince, at(2026, 3, 4, 0));
    EXPECT_TRUE(s.trackingBeganAfter());

    // The one day left holds zeros, so the totals below can only come from periodHistory.
    days.clear();
    days.insert(QStringLiteral("2026-03-03"), {0, 0, 0, 0});
    // Figures for a whole period (a demo's) stand for the history's days.
    src.trackingSince = nullptr;
    src.periodHistory = [](WrappedPeriod period, const QDateTime &start) {
        // This check runs only if the callback is called. The 64 blocks expected below prove that
        // it was.
        EXPECT_EQ(period, WrappedPeriod::thisMonth);
        return WrappedSummary::PeriodHistory {64, 1600, 23, 312'000'000, {{start.date().addDays(1), 150}}};
    };
    s = WrappedSummary::make(WrappedPeriod::thisMonth, now, src);
    EXPECT_EQ(s.focusBlocks, 64);
    // 1600 minutes are 26.7 hours, rounded to 27.
    EXPECT_EQ(s.focusHoursText(), QStringLiteral("27 h"));
    EXPECT_EQ(s.meetingsJoined, 23);
    EXPECT_EQ(s.aiTokens, 312'000'000);
    // The start of March plus one day. A month has several Mondays, so the date is added, whereas
    // a week gives the weekday alone.
    EXPECT_EQ(s.mostFocusedDay, QStringLiteral("Monday, Mar 2"));
    EXPECT_FALSE(s.partialSince);
}

TEST(WrappedSummary, APeriodWithoutDataSaysSoPlainly)
{
    // History kept from Wednesday Mar 4; nothing recorded since, the cursor never moved.
    WrappedSummary::Sources src;
    src.historyDay = [](const QString &) { return std::optional<WrappedSummary::HistoryDay>(); };
    src.trackingSince = [] { return at(2026, 3, 4, 0); };
    // Reports a day with zero metres rather than no days, so a period must count as empty by its
    // distance and not by the list's length.
    src.cursorMeters = [](const QDateTime &from, const QDateTime &) {
        return std::vector<std::pair<QDate, double>> {{from.date(), 0}};
    };
    src.screenTime = [](const QDateTime &, const QDateTime &) { return std::vector<std::pair<QString, double>> {}; };
    struct Case
    {
        WrappedPeriod period;
        const char *highlight;
        const char *note;
    };
    // Finished periods say nothing was recorded, running ones add "yet". Both finished periods end
    // before 4 March, so tracking began after them, while the running ones are partly covered.
    const Case cases[] = {
        {WrappedPeriod::lastWeek, "Nothing was recorded last week", "Tracking began Mar 4, after this period"},
        {WrappedPeriod::lastMonth, "Nothing was recorded last month", "Tracking began Mar 4, after this period"},
        {WrappedPeriod::thisWeek, "Nothing recorded this week yet", "Tracking since Mar 4"},
        {WrappedPeriod::thisMonth, "Nothing recorded this month yet", "Tracking since Mar 4"},
    };
    const QDateTime now = at(2026, 3, 8, 18);
    for (const Case &c : cases) {
        SCOPED_TRACE(WrappedPeriods::rawValue(c.period).toStdString());
        const WrappedSummary s = WrappedSummary::make(c.period, now, src);
        EXPECT_TRUE(s.isEmpty());
        EXPECT_EQ(s.highlight(), QString::fromUtf8(c.highlight));
        EXPECT_EQ(s.trackingNote(), QString::fromUtf8(c.note));
    }

    // One focus block and no movement: the focused day leads, no word about a cursor.
    src.historyDay = [](const QString &k) {
        return k == QStringLiteral("2026-03-05") ? std::optional<WrappedSummary::HistoryDay>({1, 25, 0, 0})
                                                 : std::optional<WrappedSummary::HistoryDay>();
    };
    const WrappedSummary s = WrappedSummary::make(WrappedPeriod::thisWeek, now, src);
    EXPECT_FALSE(s.isEmpty());
    EXPECT_EQ(s.highlight(), QStringLiteral("Your most focused day was Thursday"));
    // From the first day of tracking on, the history covers the period: no note.
    src.trackingSince = [] { return at(2026, 3, 2, 0); };
    // Tracking that begins at the very moment the period starts counts as full coverage, so the
    // comparison must not treat equal times as partial.
    EXPECT_EQ(WrappedSummary::make(WrappedPeriod::thisWeek, now, src).trackingNote(), QString());
}
