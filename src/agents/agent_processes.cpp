#include "agents/agent_processes.h"

#include "platform/procfs/process_table.h"

namespace AgentProcesses {

std::optional<AgentTool> match(const QString &executable, const QString &arguments)
{
    const QString line = executable + QLatin1Char(' ') + arguments;
    // The desktop app of the same vendor, and this program itself.
    if (line.contains(QLatin1String("Claude.app")) || line.contains(QLatin1String("Velmora")))
        return std::nullopt;
    const QString name = executable.section(QLatin1Char('/'), -1);
    auto isCommand = [&](QLatin1String word) {
        return name == word || arguments == word || arguments.startsWith(word + QLatin1Char(' '));
    };
    if (isCommand(QLatin1String("claude")) || arguments.contains(QLatin1String("claude-code/cli.js"))
        || arguments.contains(QLatin1String("@anthropic-ai/claude")))
        return AgentTool::claudeCode;
    if (isCommand(QLatin1String("codex")) || arguments.contains(QLatin1String("@openai/codex")))
        return AgentTool::codex;
    if (!line.contains(QLatin1String(".app/"))
        && (isCommand(QLatin1String("gemini")) || arguments.contains(QLatin1String("@google/gemini-cli"))
            || arguments.contains(QLatin1String("/bin/gemini ")) || arguments.endsWith(QLatin1String("/bin/gemini"))))
        return AgentTool::gemini;
    return std::nullopt;
}

QSet<AgentTool> aliveTools(const QList<ProcessInfo> &processes)
{
    QSet<AgentTool> alive;
    for (const ProcessInfo &p : processes)
        if (const auto tool = match(p.executable, p.arguments))
            alive.insert(*tool);
    return alive;
}

QSet<AgentTool> aliveTools(ProcessTable &table)
{
    static const QList<QByteArray> names {
        QByteArrayLiteral("claude"), QByteArrayLiteral("codex"), QByteArrayLiteral("gemini")};
    return aliveTools(table.processesMentioning(names));
}

} // namespace AgentProcesses
