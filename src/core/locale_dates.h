#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Dates as the locale writes them, from ICU skeletons: the locale picks order, punctuation and
// the 12- or 24-hour clock. Formatters are built once per locale, zone and skeleton.
namespace LocaleDates {

// An ICU locale id ("en_US"); empty means the process's locale.
void setLocaleForTesting(const QString &localeId);

// "EEEEdMMM" → "Monday, Dec 8"; "jm" → "9:41 AM"; "dMMMjm" → "Dec 8, 9:41 AM".
[[nodiscard]] QString format(
    const QDateTime &when, const char *skeleton, const QTimeZone &zone = QTimeZone::systemTimeZone());

// The date under a page's title (the dashboard's, the day's events'): the weekday in full, the
// day and the month abbreviated, ordered and punctuated by the locale, so every page writes
// today alike.
[[nodiscard]] inline QString headerDate(const QDateTime &when)
{
    return format(when, "EEEEdMMM");
}
[[nodiscard]] inline QString shortTime(const QDateTime &when)
{
    return format(when, "jm");
}
[[nodiscard]] inline QString dayMonthTime(const QDateTime &when)
{
    return format(when, "dMMMjm");
}

// How long ago (or until) `when` is, in the short style: "5 min. ago", "in 2 hr.".
[[nodiscard]] QString relative(const QDateTime &when, const QDateTime &now);

} // namespace LocaleDates
