#pragma once

#include "agents/ui/setup_agents.h"
#include "app/launch_options.h"
#include "app/ui/desktop_backends.h"
#include "calc/ui/setup_calc.h"
#include "dashboard/ui/setup_dashboard.h"
#include "focus/ui/setup_focus.h"
#include "game/ui/setup_game.h"
#include "insights/ui/setup_insights.h"
#include "media/ui/setup_media.h"
#include "settings/ui/setup_settings.h"
#include "shelf/ui/setup_shelf.h"
#include "today/ui/setup_today.h"
#include "tools/ui/setup_tools.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

struct AppContext;
class AppSettings;
class CameraController;
class DesktopOverlayWindows;
class DesktopQuietProbe;
class LiveActivityCenter;
class MenuContent;
class NotchOverlayController;
class QuietMonitor;
class QuietProbe;
class ToolShortcuts;
class TrayItem;
class WrappedHistory;
class X11EventWatcher;

// The app's root: builds every service and model once, chooses each one's back-end (the
// desktop's, or in demo mode ones that change nothing outside the app), runs the start-up
// sequence and keeps everything for the whole run.
class DeferredCalendarBackend;
class HeifDecoder;
class HttpClient;

class AppDelegate final : public QObject
{
    Q_OBJECT
public:
    // Builds the back-ends and the settings, activities and recap history every area uses.
    explicit AppDelegate(LaunchOptions options);
    ~AppDelegate() override;

    // Moves the former data folder into the app folder; tried before and after launch.
    static void migrateLegacyData();

    // The start-up sequence, once the event loop is up; ready runs once every area is set up.
    void start(std::function<void()> ready = {});
    [[nodiscard]] NotchOverlayController *overlay() const { return m_overlay.get(); }

private:
    // Writes every store and waits for it, within the quit deadline: at quit, and when the
    // display goes.
    void saveEverything();
    // Saves every store if the process ends without a quit (exit() from Qt's display
    // connection); nothing once a quit or the display's loss has saved.
    static void saveAtExit();
    static AppDelegate *s_savesAtExit;
    void setupShell();
    void setupShortcuts();
    void setupMenu();
    void setupAreas();
    void connectAreas();
    void scheduleHooks();
    void logPermissions();

    [[nodiscard]] TodayContext todayContext() const;
    [[nodiscard]] ShelfContext shelfContext() const;
    [[nodiscard]] InsightsContext insightsContext() const;
    [[nodiscard]] SettingsContext settingsContext();
    [[nodiscard]] DashboardModels dashboardModels() const;
    // "Check for Updates…" and "Check now"; empty in builds that check nothing.
    [[nodiscard]] std::function<void()> updateCheck();

    const LaunchOptions m_options;
    DesktopBackends m_backends;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<LiveActivityCenter> m_activities;
    std::unique_ptr<WrappedHistory> m_history;
    std::unique_ptr<AppContext> m_app;
    // Rates, covers and the update feed; its module loads at the first request.
    std::unique_ptr<HttpClient> m_network;
    // Where the cards the user saves go.
    CardFiles::Saver m_saveCard;
    // HEIF and AVIF pictures on the shelf.
    std::unique_ptr<HeifDecoder> m_heif;

    // The shell.
    std::unique_ptr<X11EventWatcher> m_watcher;
    std::unique_ptr<DesktopQuietProbe> m_probe;
    std::unique_ptr<QuietProbe> m_callProbe; // a scripted call's, over m_probe
    std::unique_ptr<QuietMonitor> m_quiet;
    std::unique_ptr<DesktopOverlayWindows> m_windows;
    // The calendar server's stand-in, loaded once the notch has painted; null until made. Set
    // by the factory the (const) today context hands out.
    mutable QPointer<DeferredCalendarBackend> m_calendarServer;
    bool m_firstPainted = false;
    std::unique_ptr<NotchOverlayController> m_overlay;
    std::unique_ptr<ToolShortcuts> m_shortcuts;
    std::unique_ptr<MenuContent> m_menu;
    TrayItem *m_tray = nullptr;

    // The areas, in start order.
    TodayArea m_today;
    MediaArea m_media;
    SystemMonitorsArea m_monitors;
    FocusArea m_focus;
    ShelfArea m_shelf;
    InsightsArea m_insights;
    DesktopToolsArea m_desktopTools;
    CalcArea m_calc;
    SettingsArea m_settingsArea;
    GameArea m_game;
    AgentsArea m_agents;
    std::optional<DashboardArea> m_dashboard;
    Lazy<CameraController> m_camera;
};
