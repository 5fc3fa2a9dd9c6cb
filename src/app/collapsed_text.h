#pragma once

#include "core/palette.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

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

// What the collapsed notch shows for a running timer. The timer models fill it through a
// provider, so the notch never reaches into the focus tool itself.
struct TimerActivityView
{
    QString symbol;             // leading status glyph
    Rgba glyphColor;
    bool pulse = false;         // the glyph pulses while the timer runs
    QString text;               // trailing digits, or "Done"
    std::optional<double> ring; // progress ring beside the digits
    Rgba tint;                  // ring colour (and the "Done" text colour)
    bool dim = false;           // paused
    bool plainText = false;     // a word ("Done") rather than digits
};

class TimerActivityFeed final : public QObject
{
    Q_OBJECT
public:
    enum class Kind { pomodoro, quickTimer, stopwatch };
    using Provider = std::function<TimerActivityView()>;

    [[nodiscard]] static TimerActivityFeed &instance();

    void setProvider(Kind kind, Provider provider);
    // Nothing when no timer registered for that kind.
    [[nodiscard]] std::optional<TimerActivityView> view(Kind kind) const;

signals:
    // The timer models emit this when a shown value changes (a tick that changes the text).
    void changed();

private:
    TimerActivityFeed() = default;
    Provider m_providers[3];
};
