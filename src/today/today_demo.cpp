/*
 * Builds a sample day of events and reminders around a given moment. Both lists are computed in
 * local time from `now` and nothing is stored, so a later call can give other times. Random ids
 * are avoided: the fixed "demo/" identifiers stay the same from call to call.
 */
#include "today/today_demo.h"

namespace TodayDemo {
namespace {

QDateTime at(const QDateTime &now, int dayOffset, int hour, int minute)
{
    const QDate day = now.date().addDays(dayOffset);
    const QDateTime t(day, QTime(hour, minute), Qt::LocalTime);
    // A local time that a clock change skips can be invalid; the start of that day stands in for
    // it.
    return t.isValid() ? t : day.startOfDay();
}

CalendarEvent event(const QString &id, const QString &title, const QDateTime &start, const QDateTime &end)
{
    CalendarEvent e;
    e.identifier = QStringLiteral("demo/") + id;
    e.title = title;
    e.start = start;
    e.end = end;
    return e;
}

} // namespace

QList<CalendarEvent> calendarEvents(const QDateTime &now)
{
    QList<CalendarEvent> list;
    const QDateTime local = now.toLocalTime();
    // 12:30 is half an hour before the fixed lunch, so on this branch lunch and the design sync
    // are still to come.
    if (local < at(local, 0, 12, 30)) {
        list = {
            event(QStringLiteral("standup"), QStringLiteral("Team standup"), at(local, 0, 9, 0), at(local, 0, 9, 30)),
            event(QStringLiteral("review"), QStringLiteral("Product review"), at(local, 0, 11, 0), at(local, 0, 12, 0)),
            event(
                QStringLiteral("lunch"), QStringLiteral("Lunch with Talvi"), at(local, 0, 13, 0), at(local, 0, 14, 0)),
            event(QStringLiteral("sync"), QStringLiteral("Design sync"), at(local, 0, 15, 30), at(local, 0, 16, 0))};
    } else {
        // At 14:20 this is 15:00, which puts the standup at 15:00, the review at 16:00, lunch at
        // 17:30 and the sync at 19:00. Adding seconds also works at 23:10, where an hour of 24
        // would be no valid time; the events then fall on the next day.
        const QDateTime hour = QDateTime(local.date(), QTime(local.time().hour(), 0), Qt::LocalTime).addSecs(3600);
        list = {event(QStringLiteral("standup"), QStringLiteral("Team standup"), hour, hour.addSecs(1800)),
            event(QStringLiteral("review"), QStringLiteral("Product review"), hour.addSecs(3600), hour.addSecs(7200)),
            event(QStringLiteral("lunch"), QStringLiteral("Lunch with Talvi"), hour.addSecs(9000), hour.addSecs(12600)),
            event(QStringLiteral("sync"), QStringLiteral("Design sync"), hour.addSecs(14400), hour.addSecs(16200))};
    }
    // Both branches list the events in the same order, so the indexes fit either. The links sit in
    // three different fields: notes, url and location.
    list[0].notes = QStringLiteral("Join: https://teams.microsoft.com/l/meetup-join/demo");
    list[1].url = QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij"));
    list[3].location = QStringLiteral("https://zoom.us/j/482913576");
    return list;
}

QList<CalendarReminder> reminders(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    // The first one stays at 18:00 today even when `now` is later, and is then overdue.
    return {
        {QStringLiteral("demo/pr-482"), QStringLiteral("Review GitHub PR #482"), at(local, 0, 18, 0), true, false},
        {QStringLiteral("demo/mr-comments"), QStringLiteral("Address GitLab MR comments"), at(local, 1, 9, 24), true,
            false},
        {QStringLiteral("demo/renew"), QStringLiteral("Renew velmora.app"), at(local, 3, 10, 0), true, false},
    };
}

} // namespace TodayDemo
