#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Dates as the locale writes them, from ICU skeletons: the locale picks order, punctuation and
// the 12- or 24-hour clock. Formatters are built once per locale, zone and skeleton.
//
// The locale is the one the C library takes for times: LC_ALL, else LC_TIME, else LANG
// ("de_DE.UTF-8" reads as de_DE). The C and POSIX locales, which name no language, and an unset
// one are read as US English.
namespace LocaleDates {

// An ICU locale id ("en_US") used instead of the environment's; empty goes back to it.
void setLocaleForTesting(const QString &localeId);

// "EEEEdMMM" → "Monday, Dec 8"; "jm" → "9:41 AM"; "dMMMjm" → "Dec 8, 9:41 AM".
[[nodiscard]] QString format(
    const QDateTime &when, const char *skeleton, const QTimeZone &zone = QTimeZone::systemTimeZone());
// A calendar day with no time of day in it (no zone can move it to the next or last day).
[[nodiscard]] QString format(const QDate &day, const char *skeleton);

// The date under a page's title (the dashboard's, the day's events'): the weekday in full, the
// day and the month abbreviated, ordered and punctuated by the locale, so every page writes
// today alike.
[[nodiscard]] inline QString headerDate(const QDateTime &when)
{
    return format(when, "EEEEdMMM");
}
// The time of day, in the locale's shortened style and clock: "9:41 AM", "09:41". Every page that
// shows a time of day writes it with this, so one locale never shows two clocks.
[[nodiscard]] inline QString shortTime(const QDateTime &when)
{
    return format(when, "jm");
}
// The day number and the abbreviated month, no year: "Dec 7", "7 Dec", "7. Dez.".
[[nodiscard]] inline QString dayMonth(const QDate &day)
{
    return format(day, "dMMM");
}
[[nodiscard]] inline QString dayMonthTime(const QDateTime &when)
{
    return format(when, "dMMMjm");
}
// The date alone, abbreviated: "Dec 16, 2026", "16 Dec 2026", "16.12.2026".
[[nodiscard]] inline QString abbreviatedDate(const QDateTime &when)
{
    return format(when, "yMMMd");
}

enum class RelativeStyle {
    // Numeric, short units: "1 min. ago", "in 2 hr.", "2 days ago".
    shortUnits,
    // Named where the language has a name, wide units: "yesterday", "now", "2 hours ago".
    namedWide,
};

// How long ago (or until) `when` is, in the largest unit that fits: seconds up to years.
[[nodiscard]] QString relative(
    const QDateTime &when, const QDateTime &now, RelativeStyle style = RelativeStyle::shortUnits);

} // namespace LocaleDates
