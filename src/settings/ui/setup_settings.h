#pragma once

#include "components/window_look.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct AppContext;
struct ShellActions;
class AgentHooks;
class DesktopOpener;
class HttpClient;
class QuickToggles;
class ToolShortcuts;
class QWidget;
class SettingsWindow;
class UpdateAlertPresenter;
class UpdateNotice;

// What the settings window, the support tool and the update note are built over; the app's
// root chooses it.
struct SettingsContext
{
    const AppContext &app;
    // Where the update feed is read from.
    HttpClient &network;
    // What the Shortcuts, Toggles and Focus pages change.
    ToolShortcuts &shortcuts;
    QuickToggles &toggles;
    AgentHooks &hooks;
    // "Check for Updates…" and "Check now"; empty: this build checks nothing.
    std::function<void()> checkForUpdates = {};
    // The update note checks the feed on its own schedule.
    bool checkOnSchedule = false;
    // A feed that replaces the one compiled in.
    std::optional<QString> updateFeed = {};
    // "Email Support…" and the recap's "Open" carry out the shell's actions.
    const ShellActions &shell;
    std::function<QString()> calendarFolder = {};
    std::function<void()> chooseCalendarFolder = {};
    std::function<void()> useCalendarServer = {};
    // What the window's light or dark look follows.
    WindowLook::Sources look = {};
};

// The update note with its alerts, and the settings window's owner (the window itself comes
// with its first show).
struct SettingsArea
{
    std::unique_ptr<UpdateAlertPresenter> alerts;
    std::unique_ptr<UpdateNotice> updates;
    std::unique_ptr<SettingsWindow> window;

    SettingsArea();
    SettingsArea(SettingsArea &&) noexcept;
    SettingsArea &operator=(SettingsArea &&) noexcept;
    ~SettingsArea();

    // The header's update pill, for the shell to place on the dashboard.
    [[nodiscard]] QWidget *makeUpdatePill(QWidget *parent) const;

private:
    friend SettingsArea setupSettings(const SettingsContext &ctx);
    DesktopOpener *m_opener = nullptr;
};

// Builds the settings window's owner, makes it the permission prompts' help, starts the update
// note's schedule when asked and registers the support tool's view.
[[nodiscard]] SettingsArea setupSettings(const SettingsContext &ctx);
