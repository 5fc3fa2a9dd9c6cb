/*
 * Turns the aggregated usage figures into the short strings, colours and bar sizes drawn for them.
 * The functions keep no state and work from their arguments, so they can be called in any order
 * and again on every redraw. Two pairs fit together: a ratio such as windowProgress returns is
 * what levelTag and levelColor grade, and the result of peak is the scale barHeight divides by.
 */
#include "agents/ai_usage_texts.h"

#include "agents/ai_format.h"
#include "core/locale_dates.h"
#include "core/saturating.h"

#include <algorithm>

namespace AIUsageTexts {

QString subtitle(const AIUsageFigures &figures)
{
    int active = 0;
    // A waiting session counts as active too; only done ones are left out.
    for (const AgentSession &s : figures.sessions)
        active += s.state != AgentSession::State::done ? 1 : 0;
    return QString::number(active) + QStringLiteral(" active · ") + AIFormat::tokens(figures.today.tokens())
        + QStringLiteral(" · ") + AIFormat::cost(figures.today.cost) + QStringLiteral(" today");
}

double windowProgress(const std::optional<AIBlockUsage> &block)
{
    // A budget below 1 means there is none to measure against, and leaving here also keeps the
    // division from a zero divisor.
    if (!block || block->budget < 1)
        return 0;
    return double(block->tokens) / double(block->budget);
}

QString levelTag(double p)
{
    // Both limits are inclusive and must stay equal to those in levelColor, or word and colour
    // disagree: 4M of 5M tokens is 0.8 and already "Heavy".
    return p >= 1.0 ? QStringLiteral("Limit") : p >= 0.8 ? QStringLiteral("Heavy") : QStringLiteral("On track");
}

Rgba levelColor(double p)
{
    return p >= 1.0 ? NotchPalette::negative : p >= 0.8 ? NotchPalette::orange : NotchPalette::purple;
}

QString stripCaption(const AIBlockUsage &block)
{
    return AIFormat::tokens(block.tokens) + QStringLiteral(" of ") + AIFormat::tokens(block.budget)
        + QStringLiteral(" · ") + AIFormat::tokens(qint64(block.burnTokensPerMinute)) + QStringLiteral("/min · resets ")
        + LocaleDates::shortTime(block.end());
}

QString pillText(const std::optional<AIBlockUsage> &block, const QDateTime &now)
{
    if (!block)
        return QStringLiteral("No active window");
    // Unlike windowProgress this ratio is capped: 9M of 5M is 1.8 but shows as 150%.
    const double ratio = block->budget > 0 ? std::min(double(block->tokens) / double(block->budget), 1.5) : 0.0;
    // The cast drops the fraction, so 99.9% shows as 99 and 100 appears only once the budget is
    // reached.
    const auto percent = qint64(ratio * 100.0);
    // A window whose end has passed counts as 0 seconds left, not a negative time.
    const double left = std::max<double>(0, double(now.msecsTo(block->end())) / 1000.0);
    return QString::asprintf("%lld", percent) + QStringLiteral("% · resets ") + AIFormat::remaining(left);
}

qint64 weekTokens(const QList<AIDayTotals> &days)
{
    qint64 sum = 0;
    for (const auto &d : days)
        sum = Saturating::add(sum, d.tokens);
    return sum;
}

double weekCost(const QList<AIDayTotals> &days)
{
    double sum = 0;
    for (const auto &d : days)
        sum += d.cost;
    return sum;
}

qint64 peak(const QList<AIDayTotals> &days)
{
    qint64 top = 0;
    for (const auto &d : days)
        top = std::max(top, d.tokens);
    // No days, or only days without tokens, give 1, so the result can be used as a divisor.
    return top <= 1 ? 1 : top;
}

double barHeight(qint64 tokens, qint64 peakTokens)
{
    // With a peak of 200k, 50k tokens give 17.5 points, while 5k would give 1.75 and is raised to
    // 4, as is an empty day.
    return std::max(4.0, double(tokens) * 70.0 / double(std::max<qint64>(1, peakTokens)));
}

QString stateText(AgentSession::State state)
{
    switch (state) {
    case AgentSession::State::running:
        return QStringLiteral("Running");
    case AgentSession::State::waiting:
        return QStringLiteral("Waiting");
    case AgentSession::State::done:
        return QStringLiteral("Done");
    }
    return {};
}

Rgba stateColor(AgentSession::State state)
{
    switch (state) {
    case AgentSession::State::running:
        return NotchPalette::positive;
    case AgentSession::State::waiting:
        return NotchPalette::blue;
    case AgentSession::State::done:
        return NotchPalette::grey;
    }
    return NotchPalette::grey;
}

Rgba toolTint(AgentTool tool)
{
    switch (tool) {
    case AgentTool::claudeCode:
        return NotchPalette::purple;
    case AgentTool::codex:
        return NotchPalette::positive;
    case AgentTool::gemini:
        return NotchPalette::gold;
    }
    return NotchPalette::purple;
}

Rgba modelColor(const QString &family)
{
    // The match is exact and case-sensitive; any other family ends up grey.
    if (family == QLatin1String("Fable"))
        return NotchPalette::purple;
    if (family == QLatin1String("Opus"))
        return NotchPalette::orange;
    if (family == QLatin1String("Sonnet"))
        return NotchPalette::blue;
    if (family == QLatin1String("Haiku"))
        return NotchPalette::teal;
    if (family == QLatin1String("Gemini"))
        return NotchPalette::gold;
    return NotchPalette::grey;
}

QString toolTag(AgentTool tool)
{
    return tool == AgentTool::codex ? QStringLiteral("Codex") : QStringLiteral("CLI");
}

QString messagesLine(const AgentSession &session)
{
    return QString::asprintf("%lld", session.messages) + QStringLiteral(" msgs · ") + AIFormat::tokens(session.tokens)
        + QStringLiteral(" tok");
}

} // namespace AIUsageTexts
