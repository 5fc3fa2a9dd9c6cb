#pragma once

#include "platform/calendar/calendar_backend.h"

#include <functional>
#include <memory>

// The desktop's calendar server back-end lives in a module of its own (its client libraries
// bring mail transports, an HTTP stack, NSS and SQLite), loaded when a calendar is first asked
// for. The entry point the module exports, taking the log callback (may be null):
extern "C" {
using CalendarServerEntry = CalendarBackend *(*)(const std::function<void(const QString &)> *log);
}
inline constexpr char kCalendarServerModule[] = "velmora-calendar-server.so";
inline constexpr char kCalendarServerEntry[] = "velmora_calendar_server_v1";

// The server's back-end from the module in `moduleDir` (empty: the app's module folder). When
// the module is missing or broken: a back-end that finds no calendars, as with no server
// running, after one line in the log saying why.
[[nodiscard]] std::unique_ptr<CalendarBackend> loadCalendarServer(
    std::function<void(const QString &)> log, const QString &moduleDir = {});
// That stand-in, on its own (tests).
[[nodiscard]] std::unique_ptr<CalendarBackend> unavailableCalendarServer();

// Stands for a back-end made later by `make` (the server's, whose module is slow to load): until
// load() (or the first fetch or save) it has no source, as with no server running; then it
// follows the made one and announces that its access may have changed.
class DeferredCalendarBackend final : public CalendarBackend
{
    Q_OBJECT
public:
    explicit DeferredCalendarBackend(std::function<std::unique_ptr<CalendarBackend>()> make, QObject *parent = nullptr);
    ~DeferredCalendarBackend() override;

    void load();
    [[nodiscard]] bool isLoaded() const { return m_real != nullptr; }

    [[nodiscard]] CalendarAccess eventAccess() const override;
    [[nodiscard]] CalendarAccess reminderAccess() const override;
    [[nodiscard]] bool reportsChanges() const override;
    void fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done) override;
    void fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done) override;
    void completeReminder(const QString &identifier, QObject *context, std::function<void(Result<void>)> done) override;
    void addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done) override;
    // Only a loaded back-end has anything to connect again; one loaded later connects anew.
    void reconnect() override;

private:
    std::function<std::unique_ptr<CalendarBackend>()> m_make;
    std::unique_ptr<CalendarBackend> m_real;
};
