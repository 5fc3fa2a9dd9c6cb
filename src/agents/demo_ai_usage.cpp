/*
 * Supplies invented agent usage figures for a demo, all worked out from a single moment. start
 * reads the clock once, builds the figures, shows them and, if the setting allows, posts a
 * matching live activity entry. The amounts are constants that repeat in several places, so a
 * change to one usually needs the others brought into line.
 */
#include "agents/demo_ai_usage.h"

#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/clock/clock.h"

AIUsageFigures DemoAIUsageModel::figures(const QDateTime &now)
{
    const QDate today = now.date();
    // startAgo and lastAgo are seconds before now, and active is their difference in each session
    // below: d1 started 130 s ago and was last active 6 s ago, which gives 124.
    auto session = [&](const char *id, AgentTool tool, const char *project, const char *branch, const char *title,
                       std::optional<QString> lastPrompt, const char *family, qint64 messages, qint64 tokens,
                       double cost, qint64 startAgo, qint64 lastAgo, double active, AgentSession::State state) {
        AgentSession s;
        s.id = QString::fromLatin1(id);
        s.tool = tool;
        s.projectName = QString::fromLatin1(project);
        s.cwd = QStringLiteral("/home/you/Developer/") + s.projectName;
        s.branch = QString::fromLatin1(branch);
        s.title = QString::fromLatin1(title);
        s.lastPrompt = std::move(lastPrompt);
        s.modelFamily = QString::fromLatin1(family);
        s.messages = messages;
        s.tokens = tokens;
        s.cost = cost;
        s.startedAt = now.addSecs(-startAgo);
        s.lastActivity = now.addSecs(-lastAgo);
        s.activeSeconds = active;
        s.state = state;
        // Exists but reads as empty, so opening it as a log yields no records.
        s.logPath = QStringLiteral("/dev/null");
        s.computedAt = now;
        return s;
    };
    using St = AgentSession::State;
    AIUsageFigures f;
    f.sessions = {
        session("d1", AgentTool::claudeCode, "aurora-shop", "feature/guest-checkout",
            "Add cart persistence and guest checkout flow", QStringLiteral("Persist the cart in src/cart/CartStore.ts"),
            "Fable", 28, 50400, 1.86, 130, 6, 124, St::running),
        session("d2", AgentTool::claudeCode, "northwind-api", "docs/inventory-webhooks",
            "Sketch OpenAPI for inventory webhooks", std::nullopt, "Sonnet", 12, 21300, 0.31, 1264, 180, 1084,
            St::waiting),
        session("d3", AgentTool::codex, "orbit-ios", "fix/map-clustering", "Fix map clustering on zoom",
            QStringLiteral("Update the zoom threshold in Sources/Map/MapClusterer.swift"), "GPT", 16, 88200, 0, 496, 12,
            484, St::running),
        session("d4", AgentTool::claudeCode, "ledger-web", "feature/invoice-pdf", "Invoice PDF export polish",
            QStringLiteral("Make the totals row bold"), "Opus", 9, 40100, 0.62, 6540, 5700, 840, St::done),
        session("d5", AgentTool::claudeCode, "velmora", "main", "Release notes for 0.1",
            QStringLiteral("Summarise the changelog for the App Store style page"), "Haiku", 41, 3240000, 4.1, 14520,
            11400, 3120, St::done),
    };
    // The first four numbers add up to 22002000, the last entry of days, and 61.4 is the last
    // entry of costs. Change them together, or today's figures will disagree with the week's.
    f.today = {1180000, 312000, 18420000, 2090000, 61.4, 412, 5};
    const qint64 days[] = {9100000, 14600000, 3200000, 17800000, 11300000, 21000000, 22002000};
    const double costs[] = {27.3, 40.1, 9.8, 52.6, 33.0, 63.9, 61.4};
    // Runs from six days ago at i = 0 to today at i = 6, so the arrays are ordered oldest first.
    for (int i = 0; i < 7; ++i)
        f.last7Days.append({today.addDays(i - 6).startOfDay(), days[i], costs[i]});
    AIBlockUsage block;
    // 97 minutes back, then down to the full hour: at 14:20 this gives 12:43 and a start of 12:00.
    const QDateTime blockMoment = now.addSecs(-5820);
    const QDateTime floored(blockMoment.date(), QTime(blockMoment.time().hour(), 0));
    // A local hour skipped by a clock change can give an invalid time; the unrounded moment is
    // used then.
    block.start = floored.isValid() ? floored : blockMoment;
    block.tokens = 2360000;
    block.cost = 7.9;
    block.lastActivity = now;
    block.budget = 5000000;
    block.burnTokensPerMinute = 24500;
    // 24500 tokens a minute over the 300 minutes of a 5-hour window. It lies above the budget of
    // 5000000.
    block.projectedTokens = 7350000;
    f.block = block;
    return f;
}

void DemoAIUsageModel::start()
{
    const Dependencies &deps = dependencies();
    const QDateTime now = deps.clock.now();
    showFigures(figures(now), now);
    if (deps.settings.aiLiveActivity()) {
        // Repeats the project of session d1 and the tokens of the block; 0.47 is 2360000 divided
        // by the budget of 5000000, rounded.
        deps.center.setEntry(LiveActivityCenter::Source::ai,
            LiveActivity(Activity::Ai {QStringLiteral("aurora-shop"), 2360000, 0.47, true}));
        deps.center.recompute();
    }
}

// The same answer for any range, naming the project of session d1.
std::optional<std::pair<QString, qint64>> DemoAIUsageModel::topProject(const QDateTime &from, const QDateTime &to) const
{
    Q_UNUSED(from);
    Q_UNUSED(to);
    return std::make_pair(QStringLiteral("aurora-shop"), qint64(9400000));
}
