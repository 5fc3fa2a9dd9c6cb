#pragma once

#include <functional>

struct InsightsSetup
{
    // Opens the recap window (no period: the window picks one).
    std::function<void()> showWrapped;
    // Opens the settings window; the page is already set.
    std::function<void()> openSettings;
};

// Registers the screen-time page, starts the tracker and the pointer's mileage, and flushes
// both at quit.
void setupInsights(InsightsSetup setup);
