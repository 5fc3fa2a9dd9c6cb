/*
 * All state sits in members that a test sets through the control surface, and counters and lists
 * record what the callers asked for. The calls pass through hold() into one queue, so a test can
 * change state or destroy the caller between a request and its answer. Of the setters, only the
 * two for access emit a signal; after new events or reminders are set, listeners hear nothing
 * until emitChanged().
 */
#pragma once

#include "platform/calendar/calendar_backend.h"

#include <QPointer>

// A back-end for tests: holds its answers until flush(), counts the calls, and can fail saves.
class FakeCalendarBackend final : public CalendarBackend
{
    Q_OBJECT
public:
    using CalendarBackend::CalendarBackend;

    [[nodiscard]] CalendarAccess eventAccess() const override { return m_eventAccess; }
    [[nodiscard]] CalendarAccess reminderAccess() const override { return m_reminderAccess; }
    [[nodiscard]] bool reportsChanges() const override { return m_reportsChanges; }

    void fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done) override;
    void fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done) override;
    void completeReminder(const QString &identifier, QObject *context, std::function<void(Result<void>)> done) override;
    void addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done) override;

    // Control surface.
    void setEventAccess(CalendarAccess access);
    void setReminderAccess(CalendarAccess access);
    // Answers already held keep the list they were made from.
    void setEvents(QList<CalendarEvent> events) { m_events = std::move(events); }
    void setReminders(QList<CalendarReminder> reminders) { m_reminders = std::move(reminders); }
    // A text that is not empty makes both kinds of save fail with it until it is replaced; an
    // empty one lets them succeed again.
    void setSaveError(QString error) { m_saveError = std::move(error); }
    void setReportsChanges(bool reports) { m_reportsChanges = reports; }
    void emitChanged() { Q_EMIT changed(); }
    // Delivers every held answer, in call order; returns how many.
    int flush();
    // Counts answers whose context has died as well, which flush() will not count.
    [[nodiscard]] int pendingCount() const { return int(m_pending.size()); }

    [[nodiscard]] int eventFetches() const { return m_eventFetches; }
    [[nodiscard]] int reminderFetches() const { return m_reminderFetches; }
    [[nodiscard]] QDate lastFetchedDay() const { return m_lastDay; }
    [[nodiscard]] const QStringList &completed() const { return m_completed; }
    [[nodiscard]] const QStringList &added() const { return m_added; }

private:
    void hold(QObject *context, std::function<void()> reply);

    struct Pending
    {
        // Clears itself when the object is destroyed, which is how flush() knows to drop the
        // reply.
        QPointer<QObject> context;
        std::function<void()> reply;
    };
    CalendarAccess m_eventAccess = CalendarAccess::fullAccess;
    CalendarAccess m_reminderAccess = CalendarAccess::fullAccess;
    bool m_reportsChanges = false;
    QList<CalendarEvent> m_events;
    QList<CalendarReminder> m_reminders;
    QString m_saveError;
    std::vector<Pending> m_pending;
    int m_eventFetches = 0;
    int m_reminderFetches = 0;
    // An invalid date until the first fetchEvents().
    QDate m_lastDay;
    // Holds only what was saved with success; a failed call leaves no entry.
    QStringList m_completed;
    QStringList m_added;
};
