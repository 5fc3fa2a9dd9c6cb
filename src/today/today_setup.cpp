#include "today/today_setup.h"

#include "core/focus_target_sources.h"
#include "platform/session/login_session.h"
#include "today/calendar_focus_targets.h"
#include "today/calendar_service.h"
#include "today/calendar_sources.h"
#include "today/reminders_service.h"

namespace TodaySetup {

void setupCalendar()
{
    CalendarService::shared().start();
    // Timers stand still while the machine sleeps: look again at the wake.
    QObject::connect(&LoginSession::shared(), &LoginSession::resumed, &CalendarService::shared(),
        [] { CalendarService::shared().refreshIfAuthorized(); });
    // The focus tool offers today's events and reminders as targets.
    static auto *events = new EventTargetSource(CalendarService::shared());
    static auto *reminders = new ReminderTargetSource(RemindersService::shared());
    FocusTargetSources::setSource(FocusTargetSources::Kind::events, events);
    FocusTargetSources::setSource(FocusTargetSources::Kind::reminders, reminders);
}

void refreshOnExpansion()
{
    refreshOnExpansion(CalendarService::shared(), RemindersService::shared());
}

void refreshOnExpansion(CalendarService &calendar, RemindersService &reminders)
{
    calendar.refreshIfAuthorized();
    reminders.refreshIfAuthorized();
}

bool requestPermissionForTest(const QString &value)
{
    if (value != QLatin1String("calendar") && value != QLatin1String("reminders"))
        return false;
    return requestPermissionForTest(value, CalendarService::shared(), RemindersService::shared());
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

void setCalendarFolderPicker(std::function<void()> picker)
{
    CalendarSources::shared().setFolderPicker(std::move(picker));
}

void useCalendarFolder(const QString &path)
{
    CalendarSources::shared().useFolder(path);
}

QString calendarFolder()
{
    return CalendarSources::shared().folder();
}

} // namespace TodaySetup
