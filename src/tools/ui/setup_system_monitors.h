#pragma once

// Wires the system monitors in: registers the stats and dev-servers pages, starts the battery
// monitor (its place in the start-up order is the caller's), and schedules the
// PERCHKIT_TEST_STOP_PORT hook.
void setupSystemMonitors();
