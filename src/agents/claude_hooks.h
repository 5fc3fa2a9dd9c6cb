#pragma once

#include "platform/result.h"

#include <QString>

// Where the hook lives: the agent's settings file, and the events file the hook appends to.
struct ClaudeHookFiles
{
    QString settings;
    QString events;

    // ~/.claude/settings.json and $XDG_DATA_HOME/Velmora/claude-events.jsonl.
    [[nodiscard]] static ClaudeHookFiles standard();
    // "settings.json.velmora-backup" beside the settings file.
    [[nodiscard]] QString backup() const;
};

// The optional hook in the Claude Code settings file: on a permission prompt, an idle prompt,
// a dialog and a stop, the agent appends the event it hands the hook as one line to our
// events file. Every call reads the settings file afresh.
namespace ClaudeHooks {

// Text that marks a hook command as ours.
inline constexpr const char *kMarker = "Velmora/claude-events.jsonl";

// The shell command of the hook: one locked append of its standard input to eventsPath.
[[nodiscard]] QString command(const QString &eventsPath);

// Whether any of our hooks is in the settings file; false when it cannot be read.
[[nodiscard]] bool isInstalled(const ClaudeHookFiles &files);
// Puts our groups in place after the user's own (replacing earlier ones of ours).
Result<> install(const ClaudeHookFiles &files);
// Takes our groups out; a missing file or one without hooks is left untouched.
Result<> uninstall(const ClaudeHookFiles &files);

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
};

// The hook in the agent's real settings file (ClaudeHooks above).
class ClaudeSettingsHooks final : public AgentHooks
{
public:
    explicit ClaudeSettingsHooks(ClaudeHookFiles files)
        : m_files(std::move(files))
    { }
    [[nodiscard]] bool isInstalled() const override { return ClaudeHooks::isInstalled(m_files); }
    Result<> install() override { return ClaudeHooks::install(m_files); }
    Result<> uninstall() override { return ClaudeHooks::uninstall(m_files); }

private:
    ClaudeHookFiles m_files;
};
