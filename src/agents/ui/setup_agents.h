#pragma once

// Registers the AI usage page and starts the agent services in start-up order: the alert
// centre, then the usage model (sample figures in demo mode).
void setupAgents();
