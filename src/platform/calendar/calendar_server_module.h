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
