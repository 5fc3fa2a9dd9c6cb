#pragma once

#include <QString>

class CalendarService;
class RemindersService;

namespace TodaySetup {

// The panel expanded: both services re-read their source.
void refreshOnExpansion(CalendarService &calendar, RemindersService &reminders);
// PERCHKIT_TEST_PERMISSION: "calendar" or "reminders" asks that service for access.
// Returns false for any other value.
bool requestPermissionForTest(const QString &value, CalendarService &calendar, RemindersService &reminders);

} // namespace TodaySetup
