#pragma once

#include "agents/claude_hooks.h"

#include <QString>

#include <memory>

#include <optional>

struct AppContext;
class AIUsageModel;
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
    // Sample figures, and no alerts read; the agents' files are never touched.
    bool samples = false;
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

// Registers the AI usage page and starts the agent services in start-up order: the alert
// centre, then the usage model.
[[nodiscard]] AgentsArea setupAgents(const AgentsContext &ctx);
