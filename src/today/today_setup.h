#pragma once

#include <QString>

#include <functional>

class CalendarService;
class RemindersService;

// Wiring of the calendar and reminders services for the app shell.
namespace TodaySetup {

// Creates both services over the source chosen at run time, starts the calendar (an immediate
// refresh, then timed ones and one at every wake from sleep) and offers both lists to the focus
// tool's targets. Call once at start-up.
void setupCalendar();
// The panel expanded: both services re-read their source.
void refreshOnExpansion();
void refreshOnExpansion(CalendarService &calendar, RemindersService &reminders);
// PERCHKIT_TEST_PERMISSION: "calendar" or "reminders" asks that service for access.
// Returns false for any other value.
bool requestPermissionForTest(const QString &value);
bool requestPermissionForTest(const QString &value, CalendarService &calendar, RemindersService &reminders);
// "Allow Calendar access" / "Allow Reminders access": the UI's folder chooser, shown when
// no source exists yet; it ends by calling useCalendarFolder() with the chosen folder.
void setCalendarFolderPicker(std::function<void()> picker);
void useCalendarFolder(const QString &path);
// The calendar folder chosen earlier; empty when the calendar server is the source.
[[nodiscard]] QString calendarFolder();

} // namespace TodaySetup
