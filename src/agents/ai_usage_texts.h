#pragma once

#include "agents/usage_aggregation.h"
#include "core/palette.h"

#include <QDateTime>
#include <QString>

// The texts and colours the AI usage page derives from the model's figures on every redraw.
namespace AIUsageTexts {

// "2 active · 1.23M · $4.56 today"
[[nodiscard]] QString subtitle(const AIUsageFigures &figures);
// Window progress: tokens over budget, uncapped; 0 without a window or a budget.
[[nodiscard]] double windowProgress(const std::optional<AIBlockUsage> &block);
// "Limit", "Heavy" or "On track" and its colour.
[[nodiscard]] QString levelTag(double progress);
[[nodiscard]] Rgba levelColor(double progress);
// "1.20M of 5.00M · 24.5k/min · resets 15:00" (time in the locale's short format).
[[nodiscard]] QString stripCaption(const AIBlockUsage &block);
// "47% · resets 3h 2m", or "No active window".
[[nodiscard]] QString pillText(const std::optional<AIBlockUsage> &block, const QDateTime &now);
[[nodiscard]] qint64 weekTokens(const QList<AIDayTotals> &days);
[[nodiscard]] double weekCost(const QList<AIDayTotals> &days);
// The tallest day, at least 1.
[[nodiscard]] qint64 peak(const QList<AIDayTotals> &days);
// Height of a chart bar in points for a column of at most 70.
[[nodiscard]] double barHeight(qint64 tokens, qint64 peak);
[[nodiscard]] QString stateText(AgentSession::State state);
[[nodiscard]] Rgba stateColor(AgentSession::State state);
[[nodiscard]] Rgba toolTint(AgentTool tool);
[[nodiscard]] Rgba modelColor(const QString &family);
// "CLI" or "Codex".
[[nodiscard]] QString toolTag(AgentTool tool);
// "28 msgs · 50.4k tok"
[[nodiscard]] QString messagesLine(const AgentSession &session);

} // namespace AIUsageTexts
