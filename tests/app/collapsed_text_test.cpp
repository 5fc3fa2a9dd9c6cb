/*
 * Pins the short texts of the collapsed notch with inputs chosen mostly where rounding or the
 * format changes. The functions get plain values and an explicit current time, so the tests need
 * no clock and share no state.
 */
#include "app/collapsed_text.h"

#include <gtest/gtest.h>

using namespace CollapsedText;

TEST(CollapsedText, MeetingCountdown)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
    // Started minutes count in full: 60 seconds is 1m but 61 is 2m. Hours are not split off, so
    // 5400 seconds reads 90m.
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {{-5, "Now"}, {0, "Now"}, {1, "<1m"}, {30, "<1m"}, {59, "<1m"}, {60, "1m"}, {61, "2m"}, {5400, "90m"}};
    for (const auto &c : cases)
        EXPECT_EQ(countdown(now.addSecs(c.seconds), now), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(CollapsedText, TokenCounts)
{
    // The unit is picked before rounding: 999950 is 999.95 thousand and rounds to 1000.0k, while M
    // starts only at 1000000.
    const struct
    {
        qint64 n;
        const char *text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1.0k"}, {12345, "12.3k"}, {999949, "999.9k"}, {999950, "1000.0k"},
        {999999, "1000.0k"}, {1000000, "1.00M"}, {2345678, "2.35M"}};
    for (const auto &c : cases)
        EXPECT_EQ(compactTokens(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST(CollapsedText, TimersAndPercentages)
{
    EXPECT_EQ(compactStopwatch(75.9), QStringLiteral("01:15"));
    EXPECT_EQ(compactStopwatch(3599.99), QStringLiteral("59:59"));
    EXPECT_EQ(compactStopwatch(3600), QStringLiteral("1:00:00"));
    // The stopwatch above drops fractions, 75.9 giving 01:15, but the timer rounds them up: 59.2
    // gives 01:00 and 3599.5 already needs the hour form.
    EXPECT_EQ(quickTimer(59.2), QStringLiteral("01:00"));
    EXPECT_EQ(quickTimer(3599), QStringLiteral("59:59"));
    EXPECT_EQ(quickTimer(3599.5), QStringLiteral("1:00:00"));
    EXPECT_EQ(quickTimer(3661), QStringLiteral("1:01:01"));
    EXPECT_EQ(percent(0.999), QStringLiteral("99%"));
    // In binary floating point 0.29 * 100 lands just below 29, so a plain cut would show 28%.
    EXPECT_EQ(percent(0.29), QStringLiteral("29%"));
    EXPECT_EQ(percent(0), QStringLiteral("0%"));
}
