#pragma once

#include "platform/calendar/calendar_types.h"

#include <QString>

#include <functional>

// Asking for calendar or reminders access, one path for both services.
struct AccessRequest
{
    CalendarAccess current = CalendarAccess::notDetermined;
    // Shows whatever can grant access (the desktop's calendar server, else the folder chooser);
    // true when something was shown.
    std::function<bool()> prompt;
    std::function<CalendarAccess()> read; // the status now
    std::function<void(CalendarAccess)> apply; // the service takes the status it read
    QString anchor; // our settings page that explains this access
    QString logName; // "calendar", "reminders"
};

// Once decided, the user changes access in our settings, which this opens. Undecided, it prompts
// and re-reads the status, opening the settings only when nothing could be shown and the status
// is still undecided. True when it re-read the status (the service then refreshes).
bool requestAccess(const AccessRequest &request);
