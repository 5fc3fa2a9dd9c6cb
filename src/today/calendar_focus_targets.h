/*
 * Two sources that keep no list of their own: each reads a service on demand and relays its change
 * signal.
 */
#pragma once

#include "core/focus_target.h"

class CalendarService;
class RemindersService;

// Today's events and the open reminders as candidates of the focus tool's target column.
class EventTargetSource final : public FocusTargetSource
{
    Q_OBJECT
public:
    explicit EventTargetSource(CalendarService &calendar, QObject *parent = nullptr);
    [[nodiscard]] QList<FocusCandidate> candidates(const QDateTime &now) const override;
    void refresh() override;

private:
    // Borrowed, not owned: the service must outlive this source, since candidates() and refresh()
    // go straight to it.
    CalendarService &m_calendar;
};

class ReminderTargetSource final : public FocusTargetSource
{
    Q_OBJECT
public:
    explicit ReminderTargetSource(RemindersService &reminders, QObject *parent = nullptr);
    [[nodiscard]] QList<FocusCandidate> candidates(const QDateTime &now) const override;
    void refresh() override;

private:
    RemindersService &m_reminders;
};
