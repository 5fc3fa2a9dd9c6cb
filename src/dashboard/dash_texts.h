#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

struct DayProgress;

// The figures and short texts of the dashboard's cells, worked out apart from the widgets.
namespace DashTexts {

// Workday window in whole hours where they are whole: 540, 1080 → "9 – 18"; 510 → "8:30".
[[nodiscard]] QString compactWindow(int startMinutes, int endMinutes);

// The day-progress cell's large amount and the label beside it.
struct DayAmount
{
    QString amount; // "1h", "2h 5m", "Day done"
    QString label; // "until start", "left today", or empty after the workday
    bool showsBar = false;
};
[[nodiscard]] DayAmount dayAmount(const DayProgress &progress);

// Seconds as "59m" or "1h 0m": minutes unpadded, seconds never shown, negatives as 0.
[[nodiscard]] QString hoursMinutes(double seconds);

// The 5-hour window's bar: progress min(r, 1), percentage ⌊min(r, 1.5)·100⌋, and the warning
// colour from r ≥ 0.8; a budget below 1 gives an empty bar at 0 %.
struct WindowFigures
{
    double progress = 0;
    int percent = 0;
    bool warning = false;
};
[[nodiscard]] WindowFigures window(qint64 tokens, qint64 budget);
// Seconds until the window that began at start resets (5 hours on), never below 0.
[[nodiscard]] double windowTimeLeft(const QDateTime &start, const QDateTime &now);

// A meter's whole percentage, halves away from zero; not clamped. NaN reads 0.
[[nodiscard]] int meterPercent(double value);
// used / total, 0 when total is 0.
[[nodiscard]] double fraction(quint64 part, quint64 total);

// The launcher cell's pages of apps. The stored page may lie past the last page when the list
// shrank; every step starts from the page actually shown.
struct Paging
{
    int count = 0;
    int perPage = 5;
    int page = 0;

    [[nodiscard]] int pages() const;
    [[nodiscard]] int shown() const; // min(page, pages − 1)
    [[nodiscard]] int firstIndex() const { return shown() * perPage; }
    [[nodiscard]] bool canGoBack() const { return shown() > 0; }
    [[nodiscard]] bool canGoForward() const { return shown() < pages() - 1; }
    [[nodiscard]] int back() const; // max(shown − 1, 0)
    [[nodiscard]] int forward() const; // min(shown + 1, pages − 1)
    [[nodiscard]] QString counter() const; // "2/3"
};

// The quick-toggles grid: at most ten buttons, five to a row; more than five makes them smaller.
struct ToggleGrid
{
    int shown = 0;
    bool small = false;
    int buttonSize = 34;
    double symbolSize = 14;
    int spacing = 7;
    int columns = 1;
    int rows = 0;
};
[[nodiscard]] ToggleGrid toggleGrid(int chosen);

} // namespace DashTexts
