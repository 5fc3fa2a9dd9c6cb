#pragma once

#include "platform/result.h"

#include <QString>

// The optional hook in the Claude Code settings file: on a permission prompt, an idle prompt,
// a dialog and a stop, the agent appends the event it hands the hook as one line to our
// events file. Every call reads the settings file afresh.
namespace ClaudeHooks {

// Text that marks a hook command as ours.
inline constexpr const char *kMarker = "Velmora/claude-events.jsonl";

// PERCHKIT_CLAUDE_SETTINGS, else ~/.claude/settings.json.
[[nodiscard]] QString settingsFile();
// PERCHKIT_CLAUDE_EVENTS, else $XDG_DATA_HOME/Velmora/claude-events.jsonl.
[[nodiscard]] QString eventsFile();
// "settings.json.velmora-backup" beside the settings file.
[[nodiscard]] QString backupFile();

// The shell command of the hook: one locked append of its standard input to eventsPath.
[[nodiscard]] QString command(const QString &eventsPath);

// Whether any of our hooks is in the settings file; false when it cannot be read.
[[nodiscard]] bool isInstalled();
// Puts our groups in place after the user's own (replacing earlier ones of ours).
Result<> install();
// Takes our groups out; a missing file or one without hooks is left untouched.
Result<> uninstall();

} // namespace ClaudeHooks

// Our hook as the alert switches see it: whether it is in place, and putting it in or taking it
// out. The app's root chooses which one the switches get.
class AgentHooks
{
public:
    virtual ~AgentHooks() = default;
    [[nodiscard]] virtual bool isInstalled() const = 0;
    virtual Result<> install() = 0;
    virtual Result<> uninstall() = 0;

    // The one the app's switches use, as the app's root installed it.
    [[nodiscard]] static AgentHooks &shared();
};

// The hook in the agent's real settings file (ClaudeHooks above).
class ClaudeSettingsHooks final : public AgentHooks
{
public:
    [[nodiscard]] bool isInstalled() const override { return ClaudeHooks::isInstalled(); }
    Result<> install() override { return ClaudeHooks::install(); }
    Result<> uninstall() override { return ClaudeHooks::uninstall(); }
};
