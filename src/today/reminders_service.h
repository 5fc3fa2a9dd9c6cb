#pragma once

#include "platform/calendar/calendar_types.h"

#include <QObject>

#include <functional>

class CalendarBackend;
class Clock;
class PresetCalendar;

// The user's open to-dos: dated first by due date, then undated by title, at most 60.
// Completing removes a to-do only once the source has saved it.
class RemindersService final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLimit = 60;

    // With a preset day, its to-dos are shown and changed in memory; the backend is never asked.
    RemindersService(
        CalendarBackend &backend, Clock &clock, const PresetCalendar *preset = nullptr, QObject *parent = nullptr);

    void refreshIfAuthorized();
    void requestAccess();
    void setAccessPrompt(std::function<bool()> prompt) { m_accessPrompt = std::move(prompt); }
    // Marks the to-do completed; it leaves the list when the save succeeded. A failed save
    // keeps it (its `completed` flag reset) and sets lastError().
    void complete(const CalendarReminder &reminder);
    // Creates a to-do with this title, as given, in the default list.
    void add(const QString &title);

    [[nodiscard]] const QList<CalendarReminder> &reminders() const { return m_reminders; }
    [[nodiscard]] CalendarAccess status() const { return m_status; }
    // A short text for the view after a failed completion; empty otherwise.
    [[nodiscard]] const QString &lastError() const { return m_lastError; }
    void clearError();

    // Sorts (stable) and caps a fetched list the way the list is published.
    [[nodiscard]] static QList<CalendarReminder> ordered(QList<CalendarReminder> list);

Q_SIGNALS:
    void remindersChanged();
    void statusChanged();
    void errorChanged();

private:
    void setStatus(CalendarAccess status);
    void publish(QList<CalendarReminder> list);

    CalendarBackend &m_backend;
    Clock &m_clock;
    const PresetCalendar *m_preset;
    std::function<bool()> m_accessPrompt;
    QList<CalendarReminder> m_reminders;
    CalendarAccess m_status = CalendarAccess::notDetermined;
    QString m_lastError;
    bool m_fetching = false;
    bool m_refetch = false;
    qint64 m_fetchStartedMs = 0;
    quint64 m_fetchGeneration = 0;
};
