#pragma once

#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/calendar/fake_calendar_backend.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "today/calendar_service.h"

#include <QObject>

// What the calendar services run on in tests: a manual clock at Monday 2 March 2026 10:00
// local time, settings in memory, a live-activity centre on that clock and the fake source.
struct CalendarWorld
{
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings {defaults, login};
    LiveActivityCenter center {clock};
    FakeCalendarBackend backend;

    [[nodiscard]] QDateTime in(double seconds) const { return clock.now().addMSecs(qint64(seconds * 1000.0)); }
    [[nodiscard]] CalendarEvent meeting(const QString &id, double startsIn, double length = 1800) const
    {
        CalendarEvent e;
        e.identifier = QStringLiteral("cal/") + id;
        e.title = id;
        e.start = in(startsIn);
        e.end = e.start.addMSecs(qint64(length * 1000.0));
        return e;
    }
    [[nodiscard]] CalendarEvent allDay(const QString &id, int dayOffset = 0) const
    {
        CalendarEvent e;
        e.identifier = QStringLiteral("cal/") + id;
        e.title = id;
        e.isAllDay = true;
        e.start = clock.now().date().addDays(dayOffset).startOfDay();
        e.end = clock.now().date().addDays(dayOffset + 1).startOfDay();
        return e;
    }
};

// Records the meetings a calendar announces while it lives.
struct HeadsUpRecorder
{
    QObject context;
    QStringList objects;
    void listen(CalendarService &calendar)
    {
        QObject::connect(&calendar, &CalendarService::meetingHeadsUp, &context,
            [this](const QString &eventId) { objects << eventId; });
    }
};
