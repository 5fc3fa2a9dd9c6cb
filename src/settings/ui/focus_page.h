#pragma once

#include "settings/ui/settings_form.h"

#include <functional>

class AgentHooks;
class ClaudeAlertsToggle;
class QComboBox;

// The time-related settings: Pomodoro and timer lengths, session end, the agent activity and
// its budget, the Claude Code alerts, Wrapped, the meeting heads-up, the shelf's automatic
// filling and the workday.
class FocusSettingsView final : public FormPage
{
    Q_OBJECT
public:
    FocusSettingsView(
        AppSettings &settings, AgentHooks &hooks, std::function<void()> openWrapped, QWidget *parent = nullptr);

    [[nodiscard]] static QString budgetText(qint64 tokens);
    [[nodiscard]] static QString clockText(qint64 minutes);

private:
    QComboBox *m_headsUpMinutes = nullptr;
};
