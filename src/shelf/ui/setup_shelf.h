#pragma once

// Wires the shelf into the app: its page, the desktop (open, show in folder, clipboard), the
// watchers in start-up order, and the test hooks PERCHKIT_TEST_CONVERT_FILE and
// PERCHKIT_TEST_CONVERT.
namespace ShelfSetup {

void setupPage();
// The downloads watcher (not in demo mode), then the screenshot watcher.
void startWatchers();
void scheduleTestHooks();

} // namespace ShelfSetup
