#include "today/calendar_focus_targets.h"

#include "calendar_test_support.h"
#include "today/calendar_service.h"
#include "today/reminders_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(CalendarFocusTargets, EventsAndRemindersBecomeCandidatesInServiceOrder)
{
    CalendarWorld w;
    auto call = w.meeting(QStringLiteral("Call"), 3600);
    call.notes = QStringLiteral("https://zoom.us/j/1");
    auto untitled = w.meeting(QStringLiteral("x"), 7200);
    untitled.title.reset();
    w.backend.setEvents({untitled, call, w.allDay(QStringLiteral("Holiday"))});
    w.backend.setReminders({{QStringLiteral("l/a"), QStringLiteral("Pay"), w.clock.now().addSecs(3600), true, false},
        {QStringLiteral("l/b"), QStringLiteral("Someday"), std::nullopt, false, false}});
    CalendarService calendar(w.backend, w.clock, w.settings, w.center);
    RemindersService reminders(w.backend, w.clock);
    EventTargetSource events(calendar);
    ReminderTargetSource todos(reminders);
    QSignalSpy eventsChanged(&events, &FocusTargetSource::changed);

    events.refresh();
    todos.refresh();
    w.backend.flush();
    EXPECT_EQ(eventsChanged.count(), 1);

    const auto e = events.candidates(w.clock.now());
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].target.title, QStringLiteral("Holiday"));
    EXPECT_EQ(e[0].target.subtitle, QStringLiteral("Event \u00b7 All day"));
    EXPECT_EQ(e[1].target.icon, QStringLiteral("video.fill"));
    EXPECT_EQ(e[2].target.title, QStringLiteral("Untitled"));
    EXPECT_EQ(e[2].target.icon, QStringLiteral("calendar"));

    // Two occurrences of one recurring event on one day stay two rows.
    auto later = call;
    later.start = call.start.addSecs(3 * 3600);
    later.end = later.start.addSecs(1800);
    w.backend.setEvents({call, later});
    events.refresh();
    w.backend.flush();
    const auto twice = events.candidates(w.clock.now());
    ASSERT_EQ(twice.size(), 2);
    EXPECT_NE(twice[0].id, twice[1].id);

    const auto r = todos.candidates(w.clock.now());
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].target.subtitle, QStringLiteral("Reminder \u00b7 due Today"));
    EXPECT_EQ(r[1].target.subtitle, QStringLiteral("Reminder \u00b7 no due date"));
}

} // namespace
