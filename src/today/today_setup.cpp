/*
 * Passes one expansion of the panel on to the calendar service, then the reminders service.
 */
#include "today/today_setup.h"

#include "today/calendar_service.h"
#include "today/reminders_service.h"

namespace TodaySetup {

void refreshOnExpansion(CalendarService &calendar, RemindersService &reminders)
{
    calendar.refreshIfAuthorized();
    reminders.refreshIfAuthorized();
}

} // namespace TodaySetup
