/*
 * Adapts the calendar and reminders services to the focus tool. Each candidates() call builds its
 * list afresh from what the service holds at that moment, refresh() asks the service for newer
 * data, and the service's change signal is passed on as changed().
 */
#include "today/calendar_focus_targets.h"

#include "today/calendar_service.h"
#include "today/meeting_link.h"
#include "today/reminders_service.h"

EventTargetSource::EventTargetSource(CalendarService &calendar, QObject *parent)
    : FocusTargetSource(parent)
    , m_calendar(calendar)
{
    connect(&m_calendar, &CalendarService::eventsChanged, this, &FocusTargetSource::changed);
}

QList<FocusCandidate> EventTargetSource::candidates(const QDateTime &) const
{
    QList<FocusCandidate> out;
    // No event is filtered by time here: outside a preset day, the service already dropped timed
    // events that had ended when the fetch landed.
    for (const CalendarEvent &e : m_calendar.events())
        out.append(FocusCandidates::event(
            e.identifier, e.title.value_or(QString()), e.start, e.end, e.isAllDay, MeetingLink::url(e).has_value()));
    return out;
}

void EventTargetSource::refresh()
{
    m_calendar.refreshIfAuthorized();
}

ReminderTargetSource::ReminderTargetSource(RemindersService &reminders, QObject *parent)
    : FocusTargetSource(parent)
    , m_reminders(reminders)
{
    connect(&m_reminders, &RemindersService::remindersChanged, this, &FocusTargetSource::changed);
}

QList<FocusCandidate> ReminderTargetSource::candidates(const QDateTime &now) const
{
    QList<FocusCandidate> out;
    for (const CalendarReminder &r : m_reminders.reminders()) {
        // Both dates are local, so a reminder due at 23:30 UTC counts for the next day where
        // clocks are two hours ahead; without a due time the date stays empty.
        const std::optional<QDate> due = r.due ? std::optional<QDate>(r.due->toLocalTime().date()) : std::nullopt;
        out.append(FocusCandidates::reminder(r.identifier, r.title.value_or(QString()), due, now.toLocalTime().date()));
    }
    return out;
}

void ReminderTargetSource::refresh()
{
    m_reminders.refreshIfAuthorized();
}
