#include "core/focus_target.h"

#include <QLocale>

#include <cmath>

namespace FocusCandidates {
namespace {

const QString kUntitled = QStringLiteral("Untitled");
const QString kMiddleDot = QStringLiteral(" \u00b7 ");

QString orUntitled(const QString &title)
{
    return title.isEmpty() ? kUntitled : title;
}

QString shortTime(const QDateTime &t)
{
    // The locale's short time, never with seconds (some locales' short form has them).
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    return QLocale().toString(t.toLocalTime().time(), format);
}

} // namespace

FocusCandidate event(const QString &identifier, const QString &title, const QDateTime &start, const QDateTime &end,
    bool allDay, bool hasJoinLink)
{
    QString when;
    if (allDay) {
        when = QStringLiteral("All day");
    } else {
        const qint64 minutes = start.secsTo(end) / 60; // truncated toward zero
        when = QStringLiteral("%1 \u2013 %2 (%3 min)").arg(shortTime(start), shortTime(end)).arg(minutes);
    }
    const QString icon = hasJoinLink ? QStringLiteral("video.fill") : QStringLiteral("calendar");
    return {QStringLiteral("event-") + identifier + QLatin1Char('@') + QString::number(start.toSecsSinceEpoch()),
        {FocusTarget::Kind::event, orUntitled(title), QStringLiteral("Event") + kMiddleDot + when, icon}};
}

FocusCandidate reminder(
    const QString &identifier, const QString &title, const std::optional<QDate> &due, const QDate &today)
{
    QString dueText;
    if (due && due->isValid())
        dueText = *due == today ? QStringLiteral("due Today")
                                : QStringLiteral("due ") + QLocale().toString(*due, QStringLiteral("MMM d, yyyy"));
    else
        dueText = QStringLiteral("no due date");
    return {QStringLiteral("reminder-") + identifier,
        {FocusTarget::Kind::reminder, orUntitled(title), QStringLiteral("Reminder") + kMiddleDot + dueText,
            QStringLiteral("checklist")}};
}

FocusCandidate task(const QString &uuid, const QString &title, const QDateTime &createdAt, const QDateTime &now)
{
    return {QStringLiteral("task-") + uuid,
        {FocusTarget::Kind::task, title,
            QStringLiteral("Task") + kMiddleDot + QStringLiteral("added ") + relative(createdAt, now),
            QStringLiteral("checkmark.circle")}};
}

QString relative(const QDateTime &date, const QDateTime &now)
{
    const double seconds = static_cast<double>(now.msecsTo(date)) / 1000.0;
    const bool future = seconds > 0;
    const double a = std::fabs(seconds);
    struct Unit
    {
        double seconds;
        const char *singular;
        const char *plural;
    };
    static const Unit units[] = {
        {365.0 * 86400, "yr.", "yr."},
        {30.0 * 86400, "mo.", "mo."},
        {7.0 * 86400, "wk.", "wk."},
        {86400, "day", "days"},
        {3600, "hr.", "hr."},
        {60, "min.", "min."},
    };
    qint64 n = static_cast<qint64>(a);
    QString unit = n == 1 ? QStringLiteral("sec.") : QStringLiteral("sec.");
    for (const Unit &u : units) {
        if (a >= u.seconds) {
            n = static_cast<qint64>(a / u.seconds);
            unit = QLatin1String(n == 1 ? u.singular : u.plural);
            break;
        }
    }
    const QString amount = QStringLiteral("%1 %2").arg(n).arg(unit);
    return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

} // namespace FocusCandidates
