#pragma once

#include "core/timer_activity_feed.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <variant>

class Clock;
class ClockTimer;

enum class AgentAlertKind { approval, waiting, done };

// One activity shown beside the collapsed notch. Equal when the same kind with equal values.
namespace Activity {
struct Meeting
{
    QString title;
    QDateTime start;
    friend bool operator==(const Meeting &, const Meeting &) = default;
};
struct Media
{
    QString title;
    QString artist;
    bool isPlaying = false;
    // The cover as a small encoded image (PNG), decoded by the collapsed view; empty for none.
    QByteArray artworkThumb = {};
    friend bool operator==(const Media &, const Media &) = default;
};
struct Battery
{
    int percent = 0;
    bool charging = false;
    friend bool operator==(const Battery &, const Battery &) = default;
};
struct Ai
{
    QString project;
    qint64 tokens = 0;
    double blockProgress = 0;
    bool isActive = false;
    friend bool operator==(const Ai &, const Ai &) = default;
};
struct Download
{
    QString name;
    std::optional<double> progress; // nothing is a different activity from 0
    friend bool operator==(const Download &, const Download &) = default;
};
struct AgentAlert
{
    QString project;
    AgentAlertKind kind = AgentAlertKind::approval;
    friend bool operator==(const AgentAlert &, const AgentAlert &) = default;
};
struct Update
{
    QString version;
    friend bool operator==(const Update &, const Update &) = default;
};
// The timer activities carry no values: views read the time from the timer models,
// so ticking never changes the current activity.
struct Pomodoro
{
    friend bool operator==(const Pomodoro &, const Pomodoro &) = default;
};
struct QuickTimer
{
    friend bool operator==(const QuickTimer &, const QuickTimer &) = default;
};
struct Stopwatch
{
    friend bool operator==(const Stopwatch &, const Stopwatch &) = default;
};
} // namespace Activity

using LiveActivity
    = std::variant<Activity::Meeting, Activity::Media, Activity::Battery, Activity::Ai, Activity::Download,
        Activity::AgentAlert, Activity::Update, Activity::Pomodoro, Activity::QuickTimer, Activity::Stopwatch>;

// Arbitrates the one live activity: one slot per source, the first occupied slot in priority
// order is current.
class LiveActivityCenter final : public QObject
{
    Q_OBJECT
public:
    // Priority order, highest first.
    enum class Source { flash, agentAlert, meeting, pomodoro, quickTimer, stopwatch, downloads, ai, media };
    static constexpr int kSourceCount = 9;

    explicit LiveActivityCenter(Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<LiveActivity> &current() const { return m_current; }
    [[nodiscard]] std::optional<LiveActivity> entry(Source source) const;

    // Producers set or clear their own slot, then call recompute().
    void setEntry(Source source, std::optional<LiveActivity> activity);
    void recompute();

    // Shows activity with top priority for seconds; a new flash replaces both the activity and
    // the expiry of a pending one.
    void flash(const LiveActivity &activity, double seconds);

    // The clock the activities are timed by, for what shows them.
    [[nodiscard]] Clock &clock() const { return m_clock; }
    // The running timers' texts beside the notch, filled by the timer models.
    [[nodiscard]] TimerActivityFeed &timers() { return m_timers; }
    [[nodiscard]] const TimerActivityFeed &timers() const { return m_timers; }

signals:
    // Emitted only when current really changes.
    void currentChanged();

private:
    Clock &m_clock;
    std::array<std::optional<LiveActivity>, kSourceCount> m_activities;
    std::optional<LiveActivity> m_current;
    ClockTimer *m_flashTimer = nullptr;
    TimerActivityFeed m_timers;
};
