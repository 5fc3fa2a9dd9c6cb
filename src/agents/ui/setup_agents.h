#pragma once

#include "agents/ai_usage_model.h"
#include "agents/claude_hooks.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct AppContext;
class ClaudeAlertCenter;
class FileLocks;
class FileSource;
class FileWatch;
class ProcessTable;

// What the coding-agent tools are built over; the app's root chooses it.
struct AgentsContext
{
    const AppContext &app;
    // The running agents' processes.
    ProcessTable &processes;
    // Where the agents' logs are read.
    FileSource &logFiles;
    // The hook's events file: its watch and its lock.
    FileWatch &eventsWatch;
    FileLocks &locks;
    // The alert hook the page's bell switches.
    AgentHooks &hooks;
    // Root of the agents' log folders; nothing: the home folder.
    std::optional<QString> logRoot = {};
    // The alert hook's files; no events file: the standard ones.
    ClaudeHookFiles hookFiles = {};
    // Makes the usage model: the one over the agents' logs, or a stand-in.
    std::function<std::unique_ptr<AIUsageModel>(AIUsageModel::Dependencies)> makeUsage;
};

// The agent alerts beside the notch and the usage model with its page.
struct AgentsArea
{
    std::unique_ptr<ClaudeAlertCenter> alerts;
    std::unique_ptr<AIUsageModel> usage;

    AgentsArea();
    AgentsArea(AgentsArea &&) noexcept;
    AgentsArea &operator=(AgentsArea &&) noexcept;
    ~AgentsArea();
};

// Registers the AI usage page over the usage model. The root starts the alert centre (when it
// wants alerts) and, once the notch has shown, the usage model (AIUsageModel::start).
[[nodiscard]] AgentsArea setupAgents(const AgentsContext &ctx);
