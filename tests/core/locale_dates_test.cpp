// Dates as the locale writes them.
#include "core/locale_dates.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleDatesTest, SkeletonsInUsEnglish)
{
    LocaleDates::setLocaleForTesting(QStringLiteral("en_US"));
    const QTimeZone zone("America/New_York");
    const QDateTime when(QDate(2025, 12, 8), QTime(9, 41), zone);
    EXPECT_EQ(LocaleDates::format(when, "EEEEdMMM", zone), QStringLiteral("Monday, Dec 8"));
    // ICU puts a narrow no-break space before the day period.
    EXPECT_EQ(LocaleDates::format(when, "jm", zone), QStringLiteral("9:41\u202fAM"));
    EXPECT_EQ(LocaleDates::format(when, "dMMMjm", zone), QStringLiteral("Dec 8, 9:41\u202fAM"));
    LocaleDates::setLocaleForTesting(QStringLiteral("de_DE"));
    EXPECT_EQ(LocaleDates::format(when, "jm", zone), QStringLiteral("09:41"));
    LocaleDates::setLocaleForTesting(QString());
}

TEST(LocaleDatesTest, RelativeTimesPickTheLargestUnit)
{
    LocaleDates::setLocaleForTesting(QStringLiteral("en_US"));
    const QDateTime now(QDate(2025, 12, 8), QTime(9, 41));
    EXPECT_EQ(LocaleDates::relative(now.addSecs(-60), now), QStringLiteral("1 min. ago"));
    EXPECT_EQ(LocaleDates::relative(now.addSecs(-5 * 60 - 20), now), QStringLiteral("5 min. ago"));
    EXPECT_EQ(LocaleDates::relative(now.addSecs(-3 * 3600), now), QStringLiteral("3 hr. ago"));
    EXPECT_EQ(LocaleDates::relative(now.addDays(-2), now), QStringLiteral("2 days ago"));
    EXPECT_EQ(LocaleDates::relative(now.addSecs(120), now), QStringLiteral("in 2 min."));
    LocaleDates::setLocaleForTesting(QString());
}

} // namespace
