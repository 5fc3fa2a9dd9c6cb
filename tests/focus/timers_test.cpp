#include "focus/day_progress.h"
#include "focus/quick_timer_model.h"
#include "focus/stopwatch_model.h"

#include "core/live_activity.h"
#include "platform/clock/manual_clock.h"

#include <gtest/gtest.h>

TEST(QuickTimerFormat, RoundsUpAndShowsHoursFromOneHour)
{
    const QList<std::pair<double, const char *>> table = {
        {0, "00:00"},
        {59.2, "01:00"},
        {75, "01:15"},
        {3599, "59:59"},
        {3599.5, "1:00:00"},
        {3661, "1:01:01"},
        {36000, "10:00:00"},
    };
    for (const auto &[s, text] : table)
        EXPECT_EQ(QuickTimerModel::format(s), QLatin1String(text)) << s;
}

TEST(QuickTimerModelTest, ProgressIsClamped)
{
    QuickTimerModel m;
    EXPECT_EQ(m.progress(), 0);
    EXPECT_EQ(m.label(), QStringLiteral("Timer"));
    m.setTotal(300);
    const QList<std::pair<double, double>> table = {{75, 0.75}, {400, 0}, {-5, 1}, {300, 0}};
    for (const auto &[remaining, progress] : table) {
        m.setRemaining(remaining);
        EXPECT_DOUBLE_EQ(m.progress(), progress) << remaining;
    }
}

TEST(StopwatchFormat, TenthsFlooredBelowAnHour)
{
    const QList<std::pair<double, const char *>> table = {
        {0, "00:00.0"},
        {59.99, "00:59.9"},
        {65.3, "01:05.3"},
        {3599.95, "59:59.9"},
        {3600, "1:00:00"},
        {3723.9, "1:02:03"},
    };
    for (const auto &[s, text] : table)
        EXPECT_EQ(StopwatchModel::format(s), QLatin1String(text)) << s;
}

TEST(StopwatchFormat, CollapsedTextTruncatesWithoutTenths)
{
    const QList<std::pair<double, const char *>> table = {
        {0, "00:00"},
        {75.9, "01:15"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {36061, "10:01:01"},
    };
    for (const auto &[s, text] : table)
        EXPECT_EQ(StopwatchModel::compactFormat(s), QLatin1String(text)) << s;
}

class StopwatchTest : public ::testing::Test
{
protected:
    ManualClock clock;
    LiveActivityCenter activities {clock};
    StopwatchModel stopwatch {clock, activities};
    bool shown() const { return activities.entry(LiveActivityCenter::Source::stopwatch).has_value(); }
};

TEST_F(StopwatchTest, PausingNeverCountsThePause)
{
    stopwatch.start();
    clock.advance(12340);
    stopwatch.pause();
    EXPECT_NEAR(stopwatch.elapsed(), 12.34, 1e-9);
    clock.advanceSeconds(30);
    stopwatch.start();
    stopwatch.start(); // twice keeps the first segment start
    clock.advance(1000);
    EXPECT_NEAR(stopwatch.elapsed(), 13.34, 1e-9);
    EXPECT_TRUE(shown());
}

TEST_F(StopwatchTest, WallClockChangesCountNothingAndSleepCounts)
{
    stopwatch.start();
    clock.advance(10000);
    clock.setWallTime(clock.now().addSecs(-3600)); // set back an hour
    clock.advance(1000);
    EXPECT_NEAR(stopwatch.elapsed(), 11.0, 1e-9);
    clock.setWallTime(clock.now().addSecs(7200)); // and forward two
    clock.advance(1000);
    EXPECT_NEAR(stopwatch.elapsed(), 12.0, 1e-9);
    clock.sleep(600000); // ten minutes asleep
    clock.advance(100);
    EXPECT_NEAR(stopwatch.elapsed(), 612.1, 1e-9);
}

TEST_F(StopwatchTest, PausedWithTimeKeepsTheActivityAndResetRemovesIt)
{
    stopwatch.pause(); // while stopped: nothing
    EXPECT_FALSE(shown());
    stopwatch.start();
    clock.advance(500);
    stopwatch.pause();
    EXPECT_TRUE(shown());
    stopwatch.start();
    stopwatch.reset();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(stopwatch.isRunning());
    EXPECT_EQ(stopwatch.elapsed(), 0);
    EXPECT_TRUE(stopwatch.laps().isEmpty());
    EXPECT_EQ(clock.activeTimerCount(), 0) << "reset stops the refresh timer";
}

TEST(DayProgressTest, WorkdayTable)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDate d(2026, 3, 4);
    struct Case
    {
        QTime at;
        int start;
        int end;
        DayProgress::Stage stage;
        double fraction;
        const char *headline;
        const char *window;
    };
    const QList<Case> table = {
        {QTime(8, 20), 540, 1080, DayProgress::Stage::before, 0, "Starts in 40m", "09:00 – 18:00"},
        {QTime(9, 0), 540, 1080, DayProgress::Stage::during, 0, "Ends in 9h", "09:00 – 18:00"},
        {QTime(15, 55), 540, 1080, DayProgress::Stage::during, 415.0 / 540.0, "Ends in 2h 5m", "09:00 – 18:00"},
        {QTime(17, 59, 30), 540, 1080, DayProgress::Stage::during, 1079.5 / 1080 * 1080 / 540 - 1, "Ends in <1m",
            "09:00 – 18:00"},
        {QTime(18, 0), 540, 1080, DayProgress::Stage::after, 1, "Day done", "09:00 – 18:00"},
        {QTime(10, 0, 30), 600, 540, DayProgress::Stage::during, 0.5, "Ends in <1m", "10:00 – 09:00"},
        {QTime(10, 1), 600, 540, DayProgress::Stage::after, 1, "Day done", "10:00 – 09:00"},
        {QTime(12, 0), 540, 1440, DayProgress::Stage::during, 0.2, "Ends in 12h", "09:00 – 00:00"},
        {QTime(12, 0), -60, 1080, DayProgress::Stage::during, 13.0 / 19.0, "Ends in 6h", "23:00 – 18:00"},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.headline);
        const DayProgress p = DayProgress::make(QDateTime(d, c.at, utc), c.start, c.end, utc);
        EXPECT_EQ(p.stage, c.stage);
        EXPECT_NEAR(p.fraction, c.fraction, 1e-9);
        EXPECT_EQ(p.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(p.windowLabel, QString::fromUtf8(c.window));
    }
}

TEST(DayProgressTest, TipChangesEveryTenMinutesAndWraps)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime slot0(QDate(2001, 1, 1), QTime(0, 0), utc);
    const auto tip = [&](const QDateTime &t) { return DayProgress::make(t, 540, 1080, utc).tip; };
    EXPECT_EQ(tip(slot0), QStringLiteral("Eyes need rest too. Look at something far away."));
    EXPECT_EQ(tip(slot0.addSecs(599)), tip(slot0));
    EXPECT_EQ(tip(slot0.addSecs(600)), QStringLiteral("Stand up and stretch for a minute."));
    EXPECT_EQ(tip(slot0.addSecs(7 * 600)), QStringLiteral("Take three slow breaths. Then continue."));
    EXPECT_EQ(tip(slot0.addSecs(8 * 600)), tip(slot0));
}

TEST(DayProgressTest, SpanForms)
{
    const QList<std::pair<double, const char *>> table = {
        {0, "<1m"},
        {59, "<1m"},
        {59.01, "1m"},
        {2400, "40m"},
        {7200, "2h"},
        {7500, "2h 5m"},
        {3599.2, "1h"},
    };
    for (const auto &[s, text] : table)
        EXPECT_EQ(DayProgress::span(s), QLatin1String(text)) << s;
}

TEST(DayProgressTest, DaylightSavingDaysKeepWallClockTimes)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // Spring forward on 29 March 2026 (02:00 -> 03:00), fall back on 25 October 2026 (03:00 -> 02:00).
    for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const DayProgress p = DayProgress::make(QDateTime(day, QTime(8, 20), berlin), 540, 1080, berlin);
        EXPECT_EQ(p.headline, QStringLiteral("Starts in 40m"));
        const DayProgress q = DayProgress::make(QDateTime(day, QTime(17, 0), berlin), 540, 1080, berlin);
        EXPECT_EQ(q.headline, QStringLiteral("Ends in 1h"));
    }
    // A start inside the spring gap is the first valid instant after it.
    EXPECT_EQ(
        DayProgress::instantAt(QDate(2026, 3, 29), 150, berlin), QDateTime(QDate(2026, 3, 29), QTime(3, 0), berlin));
    // A repeated time is its first occurrence (still summer time).
    const QDateTime repeated = DayProgress::instantAt(QDate(2026, 10, 25), 150, berlin);
    EXPECT_EQ(repeated.toUTC(), QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc()));
    // Whole days first, then the wall-clock time on that date.
    EXPECT_EQ(DayProgress::instantAt(QDate(2026, 3, 29), 1440 + 540, berlin),
        QDateTime(QDate(2026, 3, 30), QTime(9, 0), berlin));
    EXPECT_EQ(
        DayProgress::instantAt(QDate(2026, 3, 30), -60, berlin), QDateTime(QDate(2026, 3, 29), QTime(23, 0), berlin));
}
