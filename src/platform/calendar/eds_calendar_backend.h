#pragma once

#include "platform/calendar/calendar_backend.h"

#include <functional>
#include <memory>

// The desktop's calendar server (Evolution Data Server): its calendars and task lists, online
// accounts included. Every call runs on a thread of its own with its own GLib main context, so
// a slow or vanished server never blocks the GUI; a view per open calendar reports changes.
// Access counts as full once the server lists an enabled calendar (task list for to-dos).
// The session bus going away leaves the app running: the calendars read as empty until
// reconnect() says a bus is back.
class EdsCalendarBackend final : public CalendarBackend
{
    Q_OBJECT
public:
    struct Options
    {
        std::function<void(const QString &)> log;
    };
    explicit EdsCalendarBackend(Options options, QObject *parent = nullptr);
    ~EdsCalendarBackend() override;

    [[nodiscard]] CalendarAccess eventAccess() const override;
    [[nodiscard]] CalendarAccess reminderAccess() const override;
    // While the server's source list is followed and every calendar opened has its change view.
    [[nodiscard]] bool reportsChanges() const override;

    void fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done) override;
    void fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done) override;
    void completeReminder(const QString &identifier, QObject *context, std::function<void(Result<void>)> done) override;
    void addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done) override;
    void reconnect() override;

    // True once the first look at the server's sources has finished (tests, benchmarks).
    [[nodiscard]] bool isReady() const;
    // Blocks until every call made so far has run on the server thread.
    void drain();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
