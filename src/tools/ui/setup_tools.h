#pragma once

#include "core/quick_toggle.h"

#include <QHash>
#include <QString>

struct AppContext;
class BatteryMonitor;
class DevServerMonitor;
class LauncherModel;
class LauncherSource;
class ListenerTable;
class MenuBarIcons;
class MenuBarSource;
class PowerSource;
class ProcessSignaller;
class QuickToggles;
class SystemCounters;
class SystemStatsMonitor;
class ToggleBackend;

// What the system monitors are built over; the app's root chooses it.
struct SystemMonitorsContext
{
    const AppContext &app;
    SystemCounters &counters;
    PowerSource &power;
    ListenerTable &listeners;
    ProcessSignaller &signaller;
    // The other applications' tray icons.
    MenuBarSource &trayIcons;
    // The app's own process in the listener table, never listed as a server (0: none there).
    qint64 ownPid = 0;
};

// The stats, dev-servers and menu-bar pages over their monitors, and the battery monitor.
struct SystemMonitorsArea
{
    std::unique_ptr<SystemStatsMonitor> stats;
    std::unique_ptr<BatteryMonitor> battery;
    std::unique_ptr<DevServerMonitor> devServers;
    std::unique_ptr<MenuBarIcons> menuBar;

    SystemMonitorsArea();
    SystemMonitorsArea(SystemMonitorsArea &&) noexcept;
    SystemMonitorsArea &operator=(SystemMonitorsArea &&) noexcept;
    ~SystemMonitorsArea();
};

// Registers the stats, dev-servers and menu-bar pages and starts the battery monitor.
[[nodiscard]] SystemMonitorsArea setupSystemMonitors(const SystemMonitorsContext &ctx);

// What the launcher and the quick toggles are built over; the app's root chooses it.
struct DesktopToolsContext
{
    const AppContext &app;
    LauncherSource &launcher;
    // One back-end per toggle; the toggles' model takes them over.
    QHash<QuickToggle, ToggleBackend *> toggles = {};
    // Where "Screenshot to Desktop" saves.
    QString desktopDir = {};
};

// The launcher's row of applications and the quick toggles, which the dashboard shows.
struct DesktopToolsArea
{
    std::unique_ptr<LauncherModel> launcher;
    std::unique_ptr<QuickToggles> toggles;

    DesktopToolsArea();
    DesktopToolsArea(DesktopToolsArea &&) noexcept;
    DesktopToolsArea &operator=(DesktopToolsArea &&) noexcept;
    ~DesktopToolsArea();
};

// Starts the launcher, and has the toggles read their states now (dark mode, mute…), so the
// dashboard shows them at once; keep awake is let go at quit even when no toggle was shown.
[[nodiscard]] DesktopToolsArea setupDesktopTools(const DesktopToolsContext &ctx);
