#pragma once

#include <QDateTime>
#include <QString>

// Texts shown beside the collapsed notch.
namespace CollapsedText {

// "Now" once started, "<1m" within a minute, else whole minutes rounded up ("90m").
[[nodiscard]] QString countdown(const QDateTime &start, const QDateTime &now);
// 999 -> "999", 1000 -> "1.0k", 1000000 -> "1.00M"; a count that rounds to 1000.0k reads "1.00M".
[[nodiscard]] QString compactTokens(qint64 tokens);
// Whole seconds, truncated: "01:15", or "1:00:00" from an hour.
[[nodiscard]] QString compactStopwatch(double elapsedSeconds);
// Countdown text of the quick timer: remaining seconds rounded up, "%02d:%02d" or "%d:%02d:%02d".
[[nodiscard]] QString quickTimer(double remainingSeconds);
// Download: progress truncated to whole percent ("99%").
[[nodiscard]] QString percent(double progress);

} // namespace CollapsedText
