#pragma once

#include "platform/calendar/calendar_types.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class AppSettings;
class CalendarBackend;
class Clock;
class ClockTimer;
class LiveActivityCenter;
class PresetCalendar;

// Today's calendar for the whole app: the events still ahead today, the meeting that is about
// to start (shown beside the collapsed notch), and the heads-up that opens the panel a few
// minutes before a meeting with meetingHeadsUp().
class CalendarService final : public QObject
{
    Q_OBJECT
public:
    // With a preset day, its events are shown as they are and the backend is never asked.
    CalendarService(CalendarBackend &backend, Clock &clock, AppSettings &settings, LiveActivityCenter &activities,
        const PresetCalendar *preset = nullptr, QObject *parent = nullptr);
    ~CalendarService() override;

    // Refreshes now, and from then on every 30 s; over a source that announces its changes,
    // instead just when the list can change by itself (an event ends, a meeting nears or
    // passes, the day ends), at least every 10 minutes.
    void start();
    // Re-reads the access and, with access, fetches today's events; planning of the next
    // meeting and the heads-up follows when the answer lands. Overlapping calls merge.
    void refreshIfAuthorized();
    // With no source yet, asks for one (the access prompt); otherwise opens our settings.
    void requestAccess();
    // Shows the UI's way of choosing a source; returns false when none is registered.
    void setAccessPrompt(std::function<bool()> prompt) { m_accessPrompt = std::move(prompt); }

    [[nodiscard]] const QList<CalendarEvent> &events() const { return m_events; }
    [[nodiscard]] CalendarAccess status() const { return m_status; }
    [[nodiscard]] const std::optional<CalendarEvent> &nextMeeting() const { return m_nextMeeting; }
    [[nodiscard]] const std::optional<QString> &headsUpEventId() const { return m_headsUpEventId; }
    // The start of the occurrence announced last (recurring events share one identifier).
    [[nodiscard]] const std::optional<QDateTime> &headsUpStart() const { return m_headsUpStart; }

    // "<identifier>|<start in seconds since 1970, shortest form, at least one decimal>".
    [[nodiscard]] static QString headsUpKey(const CalendarEvent &event);

Q_SIGNALS:
    void eventsChanged();
    void statusChanged();
    void nextMeetingChanged();
    void headsUpChanged();
    // A meeting is about to start (its identifier); sent once per meeting.
    void meetingHeadsUp(const QString &eventId);

private:
    void apply(QList<CalendarEvent> fetched);
    // Arms the next timed refresh.
    void planRefresh();
    void setStatus(CalendarAccess status);
    void updateNextMeeting(const QDateTime &now);
    void scheduleHeadsUp(const QDateTime &now);
    void announce(const CalendarEvent &event);
    void setMeetingActivity(const std::optional<CalendarEvent> &event);

    CalendarBackend &m_backend;
    Clock &m_clock;
    AppSettings &m_settings;
    LiveActivityCenter &m_activities;
    const PresetCalendar *m_preset;
    std::function<bool()> m_accessPrompt;
    ClockTimer *m_meetingTimer = nullptr;
    ClockTimer *m_headsUpTimer = nullptr;
    QSet<QString> m_announced;
    std::optional<QString> m_headsUpEventId;
    std::optional<QDateTime> m_headsUpStart;
    QList<CalendarEvent> m_events;
    CalendarAccess m_status = CalendarAccess::notDetermined;
    std::optional<CalendarEvent> m_nextMeeting;
    bool m_fetching = false;
    bool m_refetch = false;
    qint64 m_fetchStartedMs = 0;
    quint64 m_fetchGeneration = 0;
    bool m_started = false;
};
