/*
 * Each fetch or save works out its result at once from members held in memory, then queues the
 * reply until flush() hands it over. A caller so gets the state as it was at its call, even when a
 * setter runs before the flush. None of the fetches or saves emits changed().
 */
#include "platform/calendar/fake_calendar_backend.h"

void FakeCalendarBackend::hold(QObject *context, std::function<void()> reply)
{
    m_pending.push_back({context, std::move(reply)});
}

int FakeCalendarBackend::flush()
{
    int n = 0;
    while (!m_pending.empty()) {
        // The entry leaves the queue before its reply runs, so a reply may make new calls that
        // append to it. Their answers go out in this same flush.
        Pending p = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        // A context destroyed while its answer waited reads as null here, and the reply is dropped
        // without being counted.
        if (p.context) {
            p.reply();
            ++n;
        }
    }
    return n;
}

void FakeCalendarBackend::setEventAccess(CalendarAccess access)
{
    if (access == m_eventAccess)
        return;
    m_eventAccess = access;
    Q_EMIT accessChanged();
}

void FakeCalendarBackend::setReminderAccess(CalendarAccess access)
{
    if (access == m_reminderAccess)
        return;
    m_reminderAccess = access;
    Q_EMIT accessChanged();
}

void FakeCalendarBackend::fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done)
{
    ++m_eventFetches;
    m_lastDay = day;
    // The answer is the state at call time, as a real source's snapshot would be.
    QList<CalendarEvent> events;
    // An event belongs to the day if the two overlap. The last test keeps an event of no length at
    // the day's very start, whose end is not later than that start.
    for (const auto &e : m_events)
        if (e.start < CalendarDay::endOf(day)
            && (e.end > CalendarDay::startOf(day) || e.start >= CalendarDay::startOf(day)))
            events.append(e);
    hold(context, [done = std::move(done), events] { done(events); });
}

void FakeCalendarBackend::fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done)
{
    ++m_reminderFetches;
    hold(context, [done = std::move(done), list = m_reminders] { done(list); });
}

void FakeCalendarBackend::completeReminder(
    const QString &identifier, QObject *context, std::function<void(Result<void>)> done)
{
    Result<void> result;
    if (!m_saveError.isEmpty()) {
        result = Result<void>::failure(m_saveError);
    } else {
        // Recorded even when no reminder has this identifier; the answer is still success.
        m_completed.append(identifier);
        m_reminders.removeIf([&](const CalendarReminder &r) { return r.identifier == identifier; });
    }
    hold(context, [done = std::move(done), result] { done(result); });
}

void FakeCalendarBackend::addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done)
{
    Result<void> result;
    if (!m_saveError.isEmpty()) {
        result = Result<void>::failure(m_saveError);
    } else {
        m_added.append(title);
        // The title is already in m_added, so the first id is fake/1 and the next fake/2.
        m_reminders.append(
            {QStringLiteral("fake/") + QString::number(m_added.size()), title, std::nullopt, false, false});
    }
    hold(context, [done = std::move(done), result] { done(result); });
}
