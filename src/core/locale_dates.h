#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Dates as the locale writes them, from ICU skeletons: the locale picks order, punctuation and
// the 12- or 24-hour clock. Formatters are built once per locale, zone and skeleton.
namespace LocaleDates {

// An ICU locale id ("en_US"); empty means the process's locale. The C and POSIX locales, which
// name no language, are read as US English.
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
