#pragma once

#include "platform/calendar/calendar_types.h"

// The sample day of demo mode, built afresh for the given moment.
namespace TodayDemo {
// Four events: fixed times today before 12:30, else from the next full hour on.
[[nodiscard]] QList<CalendarEvent> calendarEvents(const QDateTime &now);
// Three reminders due today 18:00, tomorrow 09:24 and in three days at 10:00.
[[nodiscard]] QList<CalendarReminder> reminders(const QDateTime &now);
} // namespace TodayDemo
