#include "settings/ui/claude_alerts_toggle.h"

#include "agents/claude_hooks.h"
#include "settings/ui/settings_form.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

ClaudeAlertsToggle::ClaudeAlertsToggle(AgentHooks &hooks, QWidget *parent)
    : QWidget(parent)
    , m_hooks(hooks)
{
    setObjectName(QStringLiteral("claudeAlerts"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_switch = new QCheckBox(QStringLiteral("Alert me when Claude Code needs my input"), this);
    column->addWidget(m_switch);
    column->addWidget(FormKit::caption(
        QStringLiteral(
            "The notch flashes when Claude Code wants approval or is waiting for you. This adds a small hook "
            "to ~/.claude/settings.json, and turning it off removes it."),
        this));
    m_failure = FormKit::errorCaption(this);
    column->addWidget(m_failure);
    showState(m_hooks.isInstalled());
    // The switch never moves by itself: it ends where the file's state puts it.
    connect(m_switch, &QCheckBox::toggled, this, &ClaudeAlertsToggle::apply);
}

void ClaudeAlertsToggle::apply(bool wanted)
{
    const Result<> result = wanted ? m_hooks.install() : m_hooks.uninstall();
    FormKit::setErrorText(m_failure, result ? QString() : result.error());
    showState(m_hooks.isInstalled());
}

void ClaudeAlertsToggle::showState(bool on)
{
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(on);
}
