/*
 * Checks the titles, subtitles, icons and ids that FocusCandidates builds for events, reminders
 * and tasks. The current day or time is passed in where a text is relative to it, so the fixed
 * dates here give fixed results.
 */
#include "core/focus_target.h"

#include <gtest/gtest.h>

TEST(FocusCandidatesTest, Texts)
{
    const QDate today(2026, 3, 4);
    // An empty title falls back to Untitled, and the all-day flag replaces the time range in the
    // subtitle.
    const auto allDay = FocusCandidates::event(QStringLiteral("e1"), QString(), QDateTime(today, QTime(0, 0)),
        QDateTime(today.addDays(1), QTime(0, 0)), true, false);
    EXPECT_EQ(allDay.target.title, QStringLiteral("Untitled"));
    EXPECT_EQ(allDay.target.subtitle, QStringLiteral("Event · All day"));
    EXPECT_EQ(allDay.target.icon, QStringLiteral("calendar"));

    // Length is cut to whole minutes: 9:00:00 to 9:15:59 is 959 seconds, which reads 15 min and
    // not 16. The last argument switches the icon from calendar to video.
    const auto call = FocusCandidates::event(QStringLiteral("e2"), QStringLiteral("Standup"),
        QDateTime(today, QTime(9, 0)), QDateTime(today, QTime(9, 15, 59)), false, true);
    EXPECT_TRUE(call.target.subtitle.endsWith(QStringLiteral(" (15 min)")));
    EXPECT_TRUE(call.target.subtitle.contains(QStringLiteral(" – ")));
    EXPECT_EQ(call.target.icon, QStringLiteral("video.fill"));

    // Two occurrences of one recurring event get distinct ids.
    const auto a = FocusCandidates::event(QStringLiteral("r"), QStringLiteral("Sync"), QDateTime(today, QTime(9, 0)),
        QDateTime(today, QTime(9, 30)), false, false);
    const auto b = FocusCandidates::event(QStringLiteral("r"), QStringLiteral("Sync"), QDateTime(today, QTime(15, 0)),
        QDateTime(today, QTime(15, 30)), false, false);
    // Event id and title are the same, so the candidate id has to take in the time as well.
    EXPECT_NE(a.id, b.id);

    EXPECT_EQ(FocusCandidates::reminder(QStringLiteral("r1"), QStringLiteral("Call"), today, today).target.subtitle,
        QStringLiteral("Reminder · due Today"));
    EXPECT_EQ(
        FocusCandidates::reminder(QStringLiteral("r1"), QStringLiteral("Call"), std::nullopt, today).target.subtitle,
        QStringLiteral("Reminder · no due date"));
    // Added at 8:00 and seen from 10:00, hence 2 hours.
    const auto t = FocusCandidates::task(
        QStringLiteral("u"), QStringLiteral("Write"), QDateTime(today, QTime(8, 0)), QDateTime(today, QTime(10, 0)));
    EXPECT_EQ(t.id, QStringLiteral("task-u"));
    EXPECT_EQ(t.target.subtitle, QStringLiteral("Task · added 2 hr. ago"));
}
