#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The configured workday seen from one moment: not begun, under way or over, how much has
// passed, a headline, the window as text and a well-being tip that changes every ten minutes.
struct DayProgress
{
    enum class Stage { before, during, after };

    Stage stage = Stage::before;
    double fraction = 0;
    QString headline;
    QString windowLabel;
    QString tip;

    // Minutes count from the start of now's day in zone: whole days move the date, the rest is
    // the wall-clock hour and minute on that date (a time in a spring gap becomes the next valid
    // instant, a repeated one its first occurrence). The workday lasts at least one minute.
    [[nodiscard]] static DayProgress make(
        const QDateTime &now, int startMinutes, int endMinutes, const QTimeZone &zone = QTimeZone::systemTimeZone());
    // Rounded up: "<1m", "40m", "2h", "2h 5m".
    [[nodiscard]] static QString span(double seconds);
    // The instant of `minutes` past the start of date's day in zone, by the rule above.
    [[nodiscard]] static QDateTime instantAt(const QDate &date, int minutes, const QTimeZone &zone);
};
