#pragma once

// Conversions between libical components and the app's values, shared by the folder and the
// calendar-server back-ends. Include only from source files, before any Qt header.
#include <libical/ical.h>

#include "platform/calendar/ical_file.h"

namespace IcalDetail {

// The to-do when it is open (not completed, not cancelled), else nothing.
[[nodiscard]] std::optional<CalendarReminder> openTodo(icalcomponent *todo, const QString &calendarId);
// A new open VTODO component; the caller owns it.
[[nodiscard]] icalcomponent *newTodoComponent(const QString &uid, const QString &title, const QDateTime &now);
// STATUS, COMPLETED, PERCENT-COMPLETE and the change stamps of a completed to-do.
void markCompleted(icalcomponent *todo, const QDateTime &now);

} // namespace IcalDetail
