#include "today/today_setup.h"

#include "today/calendar_service.h"
#include "today/calendar_sources.h"
#include "today/reminders_service.h"

namespace TodaySetup {

void setupCalendar()
{
    CalendarService::shared().start();
    (void)RemindersService::shared();
}

void refreshOnExpansion()
{
    CalendarService::shared().refreshIfAuthorized();
    RemindersService::shared().refreshIfAuthorized();
}

bool requestPermissionForTest(const QString &value)
{
    if (value == QLatin1String("calendar")) {
        CalendarService::shared().requestAccess();
        return true;
    }
    if (value == QLatin1String("reminders")) {
        RemindersService::shared().requestAccess();
        return true;
    }
    return false;
}

void setCalendarFolderPicker(std::function<void()> picker)
{
    CalendarSources::shared().setFolderPicker(std::move(picker));
}

void useCalendarFolder(const QString &path)
{
    CalendarSources::shared().useFolder(path);
}

} // namespace TodaySetup
