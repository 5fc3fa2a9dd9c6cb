#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The four recap periods; weeks start on Monday whatever the locale says.
enum class WrappedPeriod { lastWeek, thisWeek, lastMonth, thisMonth };

namespace WrappedPeriods {
inline constexpr WrappedPeriod all[]
    = {WrappedPeriod::lastWeek, WrappedPeriod::thisWeek, WrappedPeriod::lastMonth, WrappedPeriod::thisMonth};
[[nodiscard]] QString rawValue(WrappedPeriod period);
[[nodiscard]] std::optional<WrappedPeriod> fromRawValue(const QString &raw);
[[nodiscard]] bool isMonth(WrappedPeriod period);
// Last week and last month: they have ended, nothing more comes into them.
[[nodiscard]] bool isPast(WrappedPeriod period);
// [start, end): the current periods end now, the past ones where the current ones begin.
[[nodiscard]] std::pair<QDateTime, QDateTime> range(WrappedPeriod period, const QDateTime &now);
// The recap window's first choice: last month early in a month, last week on a Monday, else
// this week.
[[nodiscard]] WrappedPeriod defaultPeriod(const QDateTime &now);
} // namespace WrappedPeriods

// The figures of one recap period and their texts.
struct WrappedSummary
{
    struct HistoryDay
    {
        qint64 focusBlocks = 0;
        qint64 focusMinutes = 0;
        qint64 meetingsJoined = 0;
        qint64 aiTokens = 0;
    };
    // The history's figures summed over a period.
    struct PeriodHistory
    {
        qint64 focusBlocks = 0;
        qint64 focusMinutes = 0;
        qint64 meetingsJoined = 0;
        qint64 aiTokens = 0;
        std::vector<std::pair<QDate, qint64>> focusDays; // days with focus minutes, oldest first
    };
    // Where the figures come from; the app's stores by default (see sources()).
    struct Sources
    {
        std::function<std::optional<HistoryDay>(const QString &dayKey)> historyDay;
        std::function<std::optional<QDateTime>()> trackingSince;
        std::function<std::vector<std::pair<QDate, double>>(const QDateTime &, const QDateTime &)> cursorMeters;
        std::function<std::vector<std::pair<QString, double>>(const QDateTime &, const QDateTime &)> screenTime;
        std::function<qint64(const QDateTime &, const QDateTime &)> aiTokens;
        std::function<std::optional<std::pair<QString, qint64>>(const QDateTime &, const QDateTime &)> topProject;
        // Figures that stand for the history's days over a whole period (a demo's).
        std::function<PeriodHistory(WrappedPeriod period, const QDateTime &start)> periodHistory;
    };

    WrappedPeriod period = WrappedPeriod::thisWeek;
    QDateTime start;
    QDateTime end;
    qint64 focusBlocks = 0;
    qint64 focusMinutes = 0;
    qint64 meetingsJoined = 0;
    qint64 aiTokens = 0;
    double cursorKm = 0;
    std::optional<std::pair<QString, double>> topApp; // name, hours
    std::optional<std::pair<QString, qint64>> topProject; // name, tokens
    std::optional<QString> mostFocusedDay;
    std::optional<QDateTime> partialSince;

    [[nodiscard]] static WrappedSummary make(WrappedPeriod period, const QDateTime &now, const Sources &sources);

    [[nodiscard]] QString rangeText() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString focusHoursText() const;
    [[nodiscard]] QString cursorText() const;
    [[nodiscard]] QString cursorMilestone() const;
    // "Your most focused day was …", else the cursor milestone; for a period with nothing in it,
    // that nothing was recorded.
    [[nodiscard]] QString highlight() const;
    // The card's foot line about where the history begins, empty when it covers the period.
    [[nodiscard]] QString trackingNote() const;
    // Nothing at all to show: no focus, no distance, no app, no tokens, no meetings.
    [[nodiscard]] bool isEmpty() const
    {
        return focusBlocks == 0 && cursorKm < 0.01 && !topApp && aiTokens == 0 && meetingsJoined == 0;
    }
    // Tracking began only after the period ended: none of the history's figures cover it.
    [[nodiscard]] bool trackingBeganAfter() const { return partialSince && *partialSince >= end; }
};
