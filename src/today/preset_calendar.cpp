/*
 * Builds fixed days of events and to-dos relative to a given moment, each with an id prefix that
 * newReminderId puts before the ids of to-dos added later.
 */
#include "today/preset_calendar.h"

#include "today/today_demo.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

PresetCalendar::PresetCalendar(QList<CalendarEvent> events, QList<CalendarReminder> reminders, QString idPrefix)
    : m_events(std::move(events))
    , m_reminders(std::move(reminders))
    , m_idPrefix(std::move(idPrefix))
{ }

PresetCalendar PresetCalendar::sampleDay(const QDateTime &now)
{
    QList<CalendarEvent> events = TodayDemo::calendarEvents(now);
    for (CalendarEvent &e : events)
        e.declined = true;
    return {std::move(events), TodayDemo::reminders(now), QStringLiteral("demo/")};
}

PresetCalendar PresetCalendar::oneMeeting(const QDateTime &now, double inSeconds)
{
    // Held to a century either way: the milliseconds of a larger value do not fit the date's.
    constexpr double kLimitSeconds = 100.0 * 366 * 86400;
    // Infinity and NaN become 0, so the meeting starts at now. They are tested first because clamp
    // would let NaN through, and rounding it to an integer has no defined result.
    const double seconds = std::isfinite(inSeconds) ? std::clamp(inSeconds, -kLimitSeconds, kLimitSeconds) : 0.0;
    const QDateTime start = now.addMSecs(std::llround(seconds * 1000.0));
    CalendarEvent e;
    e.identifier = QStringLiteral("test/design-review");
    e.title = QStringLiteral("Design review");
    e.start = start;
    e.end = start.addSecs(1800);
    e.notes = QStringLiteral("Join: https://zoom.us/j/5550100123");
    return {{e}, {}, QStringLiteral("test/")};
}

QString PresetCalendar::newReminderId() const
{
    // The random UUID keeps added to-dos distinct, which matters because completing one removes it
    // by id.
    return m_idPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
