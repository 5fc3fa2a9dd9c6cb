#pragma once

class CalendarService;
class RemindersService;

namespace TodaySetup {

// The panel expanded: both services re-read their source.
void refreshOnExpansion(CalendarService &calendar, RemindersService &reminders);

} // namespace TodaySetup
