#pragma once

#include "app/startup_hooks.h"
#include "core/lazy.h"

#include "insights/card_canvas.h"
#include "insights/wrapped_summary.h"

#include <QString>

struct LaunchOptions;
class CalendarService;
class CameraController;
class Clock;
class Mileage;
class MileageShare;
class WrappedWindow;
class DevServerMonitor;
class NotchOverlayController;
class PomodoroModel;
class RemindersService;
class ShelfStore;

// The start-up and test hooks that drive the tools, as the launch options ask for them; each
// runs on the GUI thread through the models' public API.
namespace ToolHooks {

struct Targets
{
    // The app's clock: the hooks' test blocks, recaps and cards are timed by it.
    Clock &clock;
    NotchOverlayController &overlay;
    PomodoroModel &pomodoro;
    ShelfStore &shelf;
    DevServerMonitor &devServers;
    CalendarService &calendar;
    RemindersService &reminders;
    Mileage &mileage;
    std::function<WrappedSummary::Sources()> wrappedSources;
    CardFiles::Saver saveCard;
    // The recap window and the mileage share menu, made when first shown.
    Lazy<WrappedWindow> wrappedWindow;
    Lazy<MileageShare> share;
    Lazy<CameraController> camera;
    // A focus block to run at start-up when no test block is asked for (a demo's); may be empty.
    std::function<void(PomodoroModel &)> startFocusBlock = {};
};

// Arms the focus blocks, and returns the timed hooks for StartupHooks::schedule, which arms them
// with the shell's own in the order of its table.
[[nodiscard]] std::vector<StartupHooks::Action> schedule(const LaunchOptions &options, const Targets &targets);

// PERCHKIT_TEST_CONVERT_FILE: shelves the file and converts it to JPG.
void convertFile(ShelfStore &shelf, const QString &path);
// PERCHKIT_TEST_CONVERT: opens the convert strip on the first picture on the shelf (closes it
// when there is none).
void openConversionChoices(ShelfStore &shelf);

} // namespace ToolHooks
