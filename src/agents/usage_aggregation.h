#pragma once

#include "agents/agent_types.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

struct AITotals
{
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;
    double cost = 0;
    qint64 messages = 0;
    qint64 sessions = 0;
    [[nodiscard]] qint64 tokens() const { return Saturating::sum(input, output, cacheRead, cacheWrite); }
    friend bool operator==(const AITotals &, const AITotals &) = default;
};

struct AIDayTotals
{
    QDateTime date; // local start of the day
    qint64 tokens = 0;
    double cost = 0;
    friend bool operator==(const AIDayTotals &, const AIDayTotals &) = default;
};

// One 5-hour usage window.
struct AIBlockUsage
{
    QDateTime start;
    qint64 tokens = 0;
    double cost = 0;
    QDateTime lastActivity;
    qint64 budget = 0;
    double burnTokensPerMinute = 0;
    qint64 projectedTokens = 0;
    [[nodiscard]] QDateTime end() const { return start.addSecs(18000); }
    friend bool operator==(const AIBlockUsage &, const AIBlockUsage &) = default;
};

struct AgentSession
{
    enum class State { running, waiting, done };

    QString id; // the log file's path
    AgentTool tool = AgentTool::claudeCode;
    QString projectName;
    QString cwd;
    std::optional<QString> branch;
    QString title;
    std::optional<QString> lastPrompt;
    QString modelFamily;
    qint64 messages = 0;
    qint64 tokens = 0;
    double cost = 0;
    QDateTime startedAt;
    QDateTime lastActivity;
    double activeSeconds = 0; // includes, for a running session, the idle time up to computedAt
    State state = State::done;
    QString logPath;
    QDateTime computedAt;

    // Active time at a later moment: a running session's idle interval grows on from computedAt
    // (capped like the model's), counted once.
    [[nodiscard]] double activeSecondsAt(const QDateTime &tick) const;
    friend bool operator==(const AgentSession &, const AgentSession &) = default;
};

// Everything the usage model publishes, computed in one pass.
struct AIUsageFigures
{
    AITotals today;
    QList<AIDayTotals> last7Days;
    std::optional<AIBlockUsage> block;
    QList<AgentSession> sessions;
    friend bool operator==(const AIUsageFigures &, const AIUsageFigures &) = default;
};

// The pure aggregation from a snapshot, the running tools, the budget setting and the clock.
namespace UsageAggregation {

inline constexpr qint64 kWindowSeconds = 18000;
inline constexpr qint64 kBudgetFloor = 1000000;
inline constexpr double kGapCapSeconds = 600;
inline constexpr qint64 kGraceSeconds = 120;
inline constexpr qint64 kRunningSeconds = 30;
inline constexpr qint64 kWaitingSeconds = 1800;
inline constexpr int kMaxSessions = 50;

struct TimedUsage
{
    qint64 timestampMs = 0;
    qint64 tokens = 0;
    double cost = 0;
};

[[nodiscard]] AIUsageFigures compute(
    const AILogSnapshot &snapshot, const QSet<AgentTool> &alive, qint64 budgetSetting, const QDateTime &now);
// Whether the running tools could change these figures at `now`: only a listed session active
// within the waiting threshold takes its state from them (a full list may hide one).
[[nodiscard]] bool dependOnRunningTools(const AIUsageFigures &figures, const QDateTime &now);
// Windows of records in ascending time order; budget, burn and projection left at zero.
[[nodiscard]] QList<AIBlockUsage> blocks(const std::vector<TimedUsage> &sorted);
// Tokens of records with from <= t < to, all tools.
[[nodiscard]] qint64 tokens(const AILogSnapshot &snapshot, const QDateTime &from, const QDateTime &to);
// The project with the most tokens in the period, by the working folder of known sessions.
[[nodiscard]] std::optional<std::pair<QString, qint64>> topProject(
    const AILogSnapshot &snapshot, const QDateTime &from, const QDateTime &to);
[[nodiscard]] QString projectName(const QString &cwd, AgentTool tool);
[[nodiscard]] double cost(const AILogSnapshot &snapshot, const AIUsageEvent &event);

} // namespace UsageAggregation
