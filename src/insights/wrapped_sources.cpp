#include "insights/wrapped_sources.h"

#include "agents/ai_usage_model.h"
#include "core/wrapped_history.h"
#include "insights/mileage.h"
#include "insights/screen_time.h"

WrappedSummary::Sources WrappedSources::app(const Stores &stores)
{
    WrappedSummary::Sources s;
    WrappedHistory &history = stores.history;
    Mileage &mileage = stores.mileage;
    ScreenTime &screenTime = stores.screenTime;
    AIUsageModel &usage = stores.usage;
    s.historyDay = [&history](const QString &key) -> std::optional<WrappedSummary::HistoryDay> {
        const auto &days = history.days();
        const auto it = days.constFind(key);
        if (it == days.cend())
            return std::nullopt;
        return WrappedSummary::HistoryDay {it->focusBlocks, it->focusMinutes, it->meetingsJoined, it->aiTokens};
    };
    s.trackingSince = [&history] { return history.trackingSince(); };
    s.cursorMeters = [&mileage](const QDateTime &from, const QDateTime &to) { return mileage.meters(from, to); };
    s.screenTime = [&screenTime](const QDateTime &from, const QDateTime &to) { return screenTime.usage(from, to); };
    s.aiTokens = [&usage](const QDateTime &from, const QDateTime &to) { return usage.tokens(from, to); };
    s.topProject = [&usage](const QDateTime &from, const QDateTime &to) { return usage.topProject(from, to); };
    return s;
}
