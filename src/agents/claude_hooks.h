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
