/*
 * Builds the entries a focus block can be attached to from an event, a reminder or a task. Each
 * function joins a prefixed id, a title, a one-line subtitle and an icon name, and the prefix
 * keeps the three kinds apart when their identifiers coincide. Dates and times are worded by
 * LocaleDates.
 */
#include "core/focus_target.h"

#include "core/locale_dates.h"

namespace FocusCandidates {
namespace {

const QString kUntitled = QStringLiteral("Untitled");
const QString kMiddleDot = QStringLiteral(" \u00b7 ");

QString orUntitled(const QString &title)
{
    return title.isEmpty() ? kUntitled : title;
}

} // namespace

FocusCandidate event(const QString &identifier, const QString &title, const QDateTime &start, const QDateTime &end,
    bool allDay, bool hasJoinLink)
{
    QString when;
    if (allDay) {
        when = QStringLiteral("All day");
    } else {
        // Whole minutes only: an event of 25 minutes 59 seconds shows "25 min".
        const qint64 minutes = start.secsTo(end) / 60; // truncated toward zero
        when = QStringLiteral("%1 \u2013 %2 (%3 min)")
                   .arg(LocaleDates::shortTime(start), LocaleDates::shortTime(end))
                   .arg(minutes);
    }
    const QString icon = hasJoinLink ? QStringLiteral("video.fill") : QStringLiteral("calendar");
    // The start is written as seconds since the epoch, so the id does not depend on the time zone,
    // but moving an event gives it a new id.
    return {QStringLiteral("event-") + identifier + QLatin1Char('@') + QString::number(start.toSecsSinceEpoch()),
        {FocusTarget::Kind::event, orUntitled(title), QStringLiteral("Event") + kMiddleDot + when, icon}};
}

FocusCandidate reminder(
    const QString &identifier, const QString &title, const std::optional<QDate> &due, const QDate &today)
{
    QString dueText;
    // A missing date and an invalid one both read "no due date". Today is passed in, so the
    // wording depends on the caller's day, not on the clock.
    if (due && due->isValid())
        dueText = *due == today ? QStringLiteral("due Today")
                                : QStringLiteral("due ") + LocaleDates::abbreviatedDate(due->startOfDay());
    else
        dueText = QStringLiteral("no due date");
    return {QStringLiteral("reminder-") + identifier,
        {FocusTarget::Kind::reminder, orUntitled(title), QStringLiteral("Reminder") + kMiddleDot + dueText,
            QStringLiteral("checklist")}};
}

FocusCandidate task(const QString &uuid, const QString &title, const QDateTime &createdAt, const QDateTime &now)
{
    // The title is taken as given here, without the "Untitled" substitute.
    return {QStringLiteral("task-") + uuid,
        {FocusTarget::Kind::task, title,
            QStringLiteral("Task") + kMiddleDot + QStringLiteral("added ") + LocaleDates::relative(createdAt, now),
            QStringLiteral("checkmark.circle")}};
}

} // namespace FocusCandidates
