#pragma once

#include "platform/calendar/calendar_types.h"

// A day set out ahead instead of read from the user's calendars: the calendar and reminders
// services show these events and to-dos with full access and never ask a source. Its events
// stay for the whole run, ended or not; to-dos are completed and added in memory only.
class PresetCalendar final
{
public:
    PresetCalendar(QList<CalendarEvent> events, QList<CalendarReminder> reminders, QString idPrefix);

    // The sample day shown without the user's calendars. Its meetings are marked declined, so
    // none of them opens the panel with a heads-up.
    [[nodiscard]] static PresetCalendar sampleDay(const QDateTime &now);
    // One 30-minute "Design review" with a video-call link, starting `inSeconds` after `now`
    // (to the millisecond, at most a century away) and announced like any meeting: for scripted
    // checks of the heads-up.
    [[nodiscard]] static PresetCalendar oneMeeting(const QDateTime &now, double inSeconds);

    [[nodiscard]] const QList<CalendarEvent> &events() const { return m_events; }
    [[nodiscard]] const QList<CalendarReminder> &reminders() const { return m_reminders; }
    // A fresh identifier for a to-do added to this day.
    [[nodiscard]] QString newReminderId() const;

private:
    QList<CalendarEvent> m_events;
    QList<CalendarReminder> m_reminders;
    QString m_idPrefix;
};
