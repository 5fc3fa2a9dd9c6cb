#include "today/today_setup.h"

#include "today/calendar_service.h"
#include "today/reminders_service.h"

namespace TodaySetup {

void refreshOnExpansion(CalendarService &calendar, RemindersService &reminders)
{
    calendar.refreshIfAuthorized();
    reminders.refreshIfAuthorized();
}

bool requestPermissionForTest(const QString &value, CalendarService &calendar, RemindersService &reminders)
{
    if (value == QLatin1String("calendar")) {
        calendar.requestAccess();
        return true;
    }
    if (value == QLatin1String("reminders")) {
        reminders.requestAccess();
        return true;
    }
    return false;
}

} // namespace TodaySetup
