#pragma once

#include <functional>

class UserNotifier;

struct InsightsSetup
{
    // Opens the recap window (no period: the window picks one).
    std::function<void()> showWrapped;
    // Opens the settings window; the page is already set.
    std::function<void()> openSettings;
    // Closes the panel before the share menu opens (the share hook's collapse).
    std::function<void()> collapseForShare;
    // The app's notifier, which the recap reminders post through; none: no reminders.
    UserNotifier *notifier = nullptr;
};

// Registers the screen-time page, starts the tracker, the pointer's mileage and the recap
// reminders, and flushes screen time and distance at quit.
void setupInsights(InsightsSetup setup);
