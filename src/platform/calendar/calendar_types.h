#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Authorisation of one kind of calendar item, with the values the pages test:
// 0 not determined (no source yet), 2 denied (the chosen folder cannot be read), 3 full access.
// 1 (restricted) and 4 (write only) never occur on this desktop but keep their values.
enum class CalendarAccess { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

// One occurrence of an event in a day. Occurrences of a recurring event share `identifier`
// (the calendar's id, "/", the item's UID); `start` tells them apart.
struct CalendarEvent
{
    QString identifier;
    std::optional<QString> title;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    QString calendarTitle;
    QString calendarColor; // "#rrggbb", empty when the calendar has none
    std::optional<QString> location;
    std::optional<QString> notes;
    QUrl url;
    bool declined = false; // one of the user's own addresses declined it

    friend bool operator==(const CalendarEvent &, const CalendarEvent &) = default;
};

// An incomplete to-do. The due date is a whole day (`dueHasTime` false, time 00:00 local)
// or a moment; no value means undated.
struct CalendarReminder
{
    QString identifier;
    std::optional<QString> title;
    std::optional<QDateTime> due;
    bool dueHasTime = false;
    bool completed = false; // set while a completion is being saved

    friend bool operator==(const CalendarReminder &, const CalendarReminder &) = default;
};

// A calendar or task list offered by a source.
struct CalendarInfo
{
    QString id;
    QString title;
    QString color;
    bool hasEvents = false;
    bool hasTasks = false;
    friend bool operator==(const CalendarInfo &, const CalendarInfo &) = default;
};

namespace CalendarDay {
// [start of the local day, start of the next local day): 23 or 25 hours on a clock change.
[[nodiscard]] inline QDateTime startOf(QDate day)
{
    return day.startOfDay();
}
[[nodiscard]] inline QDateTime endOf(QDate day)
{
    return day.addDays(1).startOfDay();
}
} // namespace CalendarDay
