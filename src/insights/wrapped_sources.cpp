#include "insights/wrapped_sources.h"

#include "agents/ai_usage_model.h"
#include "core/wrapped_history.h"
#include "insights/cursor_mileage.h"
#include "insights/screen_time_tracker.h"

WrappedSummary::Sources WrappedSources::app(bool samples)
{
    WrappedSummary::Sources s;
    s.historyDay = [](const QString &key) -> std::optional<WrappedSummary::HistoryDay> {
        const auto &days = WrappedHistory::shared().days();
        const auto it = days.constFind(key);
        if (it == days.cend())
            return std::nullopt;
        return WrappedSummary::HistoryDay {it->focusBlocks, it->focusMinutes, it->meetingsJoined, it->aiTokens};
    };
    s.trackingSince = [] { return WrappedHistory::shared().trackingSince(); };
    s.cursorMeters
        = [](const QDateTime &from, const QDateTime &to) { return CursorMileage::shared().meters(from, to); };
    s.screenTime
        = [](const QDateTime &from, const QDateTime &to) { return ScreenTimeTracker::shared().usage(from, to); };
    s.aiTokens = [](const QDateTime &from, const QDateTime &to) { return AIUsageModel::shared().tokens(from, to); };
    s.topProject
        = [](const QDateTime &from, const QDateTime &to) { return AIUsageModel::shared().topProject(from, to); };
    s.demo = samples;
    return s;
}
