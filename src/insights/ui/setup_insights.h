#pragma once

#include "components/window_look.h"
#include "core/lazy.h"
#include "core/shell_actions.h"
#include "insights/card_canvas.h"
#include "insights/mileage.h"
#include "insights/screen_time.h"
#include "insights/wrapped_sources.h"
#include "insights/wrapped_summary.h"

#include <QString>

#include <functional>
#include <memory>

struct AppContext;
class AIUsageModel;
class MileageShare;
class PointerMotion;
class WrappedModel;
class WrappedReminders;
class WrappedWindow;

// What screen time, the pointer's mileage and the recaps are built over; the app's root
// chooses it.
struct InsightsContext
{
    const AppContext &app;
    // Screen time and the pointer's distance: the desktop's, followed and kept, or a demo's.
    // They outlive the area.
    ScreenTime &screenTime;
    Mileage &mileage;
    // The pointer as mileage follows it.
    PointerMotion &pointer;
    // The coding agents' usage, which the recaps count; made before this area.
    AIUsageModel &usage;
    // The recap figures over the area's stores.
    WrappedSources::Make recapSources = WrappedSources::app;
    // Where saved cards go (Downloads).
    CardFiles::Saver saveCard = {};
    // Its settings button opens the settings window (the page is already set).
    const ShellActions &shell;
    // What the recap window's light or dark look follows.
    WindowLook::Sources look = {};
};

// Screen time's page, the recap and its reminders, and the recap window and share menu, which
// are made when first shown.
struct InsightsArea
{
    std::unique_ptr<WrappedModel> wrapped;
    Lazy<WrappedWindow> window;
    Lazy<MileageShare> share;
    std::unique_ptr<WrappedReminders> reminders;
    // The recap figures over this area's stores and the usage model it was handed.
    std::function<WrappedSummary::Sources()> sources;

    InsightsArea();
    InsightsArea(InsightsArea &&) noexcept;
    InsightsArea &operator=(InsightsArea &&) noexcept;
    ~InsightsArea();

    // Tells of each finished week's and month's recap, from now on.
    void startReminders(const AppContext &app);
};

// Registers the screen-time page, starts screen time and the pointer's mileage, and flushes
// both at quit and before sleep.
[[nodiscard]] InsightsArea setupInsights(InsightsContext ctx);
