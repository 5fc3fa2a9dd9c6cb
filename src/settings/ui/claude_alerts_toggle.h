#pragma once

#include <QWidget>

class AgentHooks;
class QCheckBox;
class QLabel;

// The switch that puts our hook into the Claude Code settings file or takes it out. It shows
// the file's real state after every attempt, and why the last attempt failed.
class ClaudeAlertsToggle final : public QWidget
{
    Q_OBJECT
public:
    explicit ClaudeAlertsToggle(AgentHooks &hooks, QWidget *parent = nullptr);

    void apply(bool wanted);
    [[nodiscard]] QCheckBox *toggle() const { return m_switch; }

private:
    void showState(bool on);

    AgentHooks &m_hooks;
    QCheckBox *m_switch = nullptr;
    QLabel *m_failure = nullptr;
};
