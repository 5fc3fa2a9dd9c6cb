// Dates as the locale writes them.
#include "core/locale_dates.h"
#include "support/time_locale_variables.h"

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

// The locale is the one the C library takes for times: LC_ALL, else LC_TIME, else LANG. A
// variable set but empty counts as unset; a name's code set and modifier say nothing about dates.
TEST(LocaleDatesTest, TheEnvironmentNamesTheLocaleForTimes)
{
    const struct
    {
        const char *lcAll, *lcTime, *lang, *written;
    } cases[] = {
        {"", "", "de_DE.UTF-8@euro", "7. Dez."},
        {nullptr, "fr_FR.utf8", "de_DE.UTF-8", "7 déc."},
        {"en_GB.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "7 Dec"},
        {nullptr, nullptr, "de", "7. Dez."},
        {nullptr, nullptr, "POSIX", "Dec 7"},
        {"C", nullptr, "de_DE.UTF-8", "Dec 7"},
        {nullptr, nullptr, "", "Dec 7"},
    };
    LocaleDates::setLocaleForTesting(QString());
    for (const auto &c : cases) {
        const testenv::TimeLocaleVariables variables(c.lcAll, c.lcTime, c.lang);
        EXPECT_EQ(LocaleDates::dayMonth(QDate(2026, 12, 7)), QString::fromUtf8(c.written)) << variables.described();
    }
}

} // namespace
