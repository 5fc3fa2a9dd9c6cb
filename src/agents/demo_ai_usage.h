#pragma once

#include "agents/ai_usage_model.h"

// A demo's agent usage: five sessions, a week of days and a 5-hour window, fixed when it starts
// and shown for the whole run. No log is read, no agent polled and no day total recorded.
class DemoAIUsageModel final : public AIUsageModel
{
    Q_OBJECT
public:
    using AIUsageModel::AIUsageModel;

    void start() override;
    void rescan() override { }
    void pollProcesses() override { }
    void scheduleTimers() override { }
    [[nodiscard]] std::optional<std::pair<QString, qint64>> topProject(
        const QDateTime &from, const QDateTime &to) const override;

    // The figures as of `now`.
    [[nodiscard]] static AIUsageFigures figures(const QDateTime &now);
};
