#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

struct LaunchOptions;
class Clock;
class NotchOverlayController;
struct ShellActions;

// The start-up and test hooks the launch options ask for, armed from one table.
namespace StartupHooks {

// The timed hooks, in the order they are tested and armed. Each is due a fixed delay after
// start-up; hooks due at the same moment run in this order, and none after one that ends the run.
enum class Hook {
    testShare, // PERCHKIT_TEST_SHARE, 2.0 s
    wrappedOut, // PERCHKIT_TEST_WRAPPED_OUT, 4.0 s
    openWrapped, // PERCHKIT_OPEN_WRAPPED, 4.5 s
    stopPort, // PERCHKIT_TEST_STOP_PORT, 1.0 s
    convertFile, // PERCHKIT_TEST_CONVERT_FILE, 1.5 s
    convert, // PERCHKIT_TEST_CONVERT, 1.2 s
    openSettings, // PERCHKIT_OPEN_SETTINGS, 1.5 s
    testCard, // PERCHKIT_TEST_CARD, 1.0 s, ends the run
    permission, // PERCHKIT_TEST_PERMISSION, 1.0 s
    startExpanded, // PERCHKIT_START_EXPANDED, 0.6 s
};

[[nodiscard]] qint64 delayMs(Hook hook);

// What one hook does when it is due: run, or, for a hook whose work ends later on a worker,
// start, which calls done once that work (and its log line) is over. Hooks run one at a time:
// one due while another has not finished waits for it, so a hook that ends the run never cuts
// short the one before it.
struct Action
{
    Hook hook;
    std::function<void()> run;
    std::function<void(std::function<void()> done)> start = {};
};

// Arms the shell's own hooks and the tools' actions together from the table:
// PERCHKIT_OPEN_SETTINGS=<page>: the settings window on that page.
// PERCHKIT_START_EXPANDED=1 (with PERCHKIT_START_TAB): open the panel, on that tool if it names one.
// PERCHKIT_TEST_HOVER=1: a scripted hover, a finished timer, and quit (on delays of its own).
void schedule(NotchOverlayController &controller, Clock &clock, const LaunchOptions &options,
    const ShellActions &actions, std::vector<Action> tools = {});

} // namespace StartupHooks
