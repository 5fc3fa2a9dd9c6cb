#pragma once

#include "core/lazy.h"
#include "insights/card_canvas.h"
#include "insights/wrapped_summary.h"

#include <QString>

#include <functional>
#include <memory>

struct AppContext;
class AIUsageModel;
class CursorMileage;
class DisplayPowerSource;
class FrontAppSource;
class IdleSource;
class MileageShare;
class PointerMotion;
class ScreenSizes;
class ScreenTimeTracker;
class WrappedModel;
class WrappedReminders;
class WrappedWindow;

// What screen time, the pointer's mileage and the recaps are built over; the app's root
// chooses it.
struct InsightsContext
{
    const AppContext &app;
    // The desktop as screen time and mileage follow it.
    FrontAppSource &front;
    IdleSource &idle;
    DisplayPowerSource &display;
    ScreenSizes &screens;
    PointerMotion &pointer;
    // The coding agents' usage, which the recaps count; made before this area.
    AIUsageModel &usage;
    // Where the day files and the distance are kept.
    QString screenTimeDir = {};
    QString mileagePath = {};
    // Where saved cards go (Downloads).
    CardFiles::Saver saveCard = {};
    // Opens the settings window; the page is already set.
    std::function<void()> openSettings = {};
    // Sample figures; no reminder is ever posted.
    bool samples = false;
};

// Screen time and its page, the pointer's mileage, the recap and its reminders, and the
// recap window and share menu, which are made when first shown.
struct InsightsArea
{
    std::unique_ptr<ScreenTimeTracker> screenTime;
    std::unique_ptr<CursorMileage> mileage;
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
};

// Registers the screen-time page, starts the tracker, the pointer's mileage and the recap
// reminders, and flushes screen time and distance at quit and before sleep.
[[nodiscard]] InsightsArea setupInsights(const InsightsContext &ctx);
