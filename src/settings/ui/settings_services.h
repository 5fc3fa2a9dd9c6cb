#pragma once

#include "components/window_look.h"

#include <QString>

#include <functional>

class AgentHooks;
class AppSettings;
class Clock;
class DesktopOpener;
class QuickToggles;
class ToolShortcuts;
class UpdateNotice;

// What the settings window's pages use besides the settings store; the app fills it at start-up,
// tests hand fakes.
struct SettingsServices
{
    AppSettings &settings;
    DesktopOpener &opener;
    // What "Last checked 2 minutes ago" is measured against.
    Clock &clock;
    // The agent's alert hook the Focus page's switch puts in or takes out.
    AgentHooks &hooks;
    // The update note; null leaves the update row out.
    UpdateNotice *updates = nullptr;
    // Whether "Check now" can do anything in this build, and what it does.
    bool canCheckForUpdates = false;
    std::function<void()> checkForUpdates;
    std::function<void()> emailSupport;
    std::function<void()> openWrapped;
    // Where the calendar comes from: a chosen folder (empty: the calendar server), a chooser that
    // ends by using a folder, and the way back to the calendar server.
    std::function<QString()> calendarFolder;
    std::function<void()> chooseCalendarFolder;
    std::function<void()> useCalendarServer;
    // The global shortcuts and the quick toggles, asked for when the window is first built (the
    // toggles probe the desktop); empty leaves their page out.
    std::function<ToolShortcuts &()> shortcuts = {};
    std::function<QuickToggles &()> toggles = {};
    // What the window's light or dark look follows; none keeps the toolkit's look.
    WindowLook::Sources look = {};
};
