#pragma once

#include "agents/ui/setup_agents.h"
#include "app/launch_options.h"
#include "app/ui/desktop_backends.h"
#include "calc/ui/setup_calc.h"
#include "core/shell_actions.h"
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
class DeferredCalendarBackend;
class DesktopOverlayWindows;
class DesktopQuietProbe;
class HttpClient;
class LiveActivityCenter;
class MenuContent;
class NotchOverlayController;
class QuietMonitor;
class QuietProbe;
class ToolShortcuts;
class TrayItem;
class WrappedHistory;
class X11EventWatcher;

// The app's root: builds every service and model once over what it is handed (the desktop's
// back-ends and stores, or a demo's, chosen where they are made), runs the start-up sequence and
// keeps everything for the whole run. Its members are declared in the order they depend on each
// other, so they go in reverse: the tray item, menu and windows first, then the shell's actions,
// the areas, and last the services and back-ends they were built over.
class AppDelegate final : public QObject
{
    Q_OBJECT
public:
    // Builds the settings, activities and recap history every area uses over these back-ends and
    // the clock, which outlives the root.
    AppDelegate(LaunchOptions options, Owned<DesktopBackends> backends, Clock &clock);
    ~AppDelegate() override;

    // The start-up sequence, once the event loop is up; ready runs once every area is set up.
    void start(std::function<void()> ready = {});
    [[nodiscard]] NotchOverlayController *overlay() const { return m_overlay.get(); }
    [[nodiscard]] const ShellActions &actions() const { return m_actions; }

private:
    // Its test looks at what the root made after the notch's first frame.
    friend struct AppRootProbe;

    // Asks every store at once to write what it holds and waits for all of them against the
    // quit's save deadline; false, with each store not on disk by then named in the log, when
    // one was not.
    bool saveEverything();
    // Every way the app ends comes here: a quit, the X server's loss and an end by exit() with no
    // quit. Saves everything within the quit's deadline; a store not saved by then ends the
    // process at once with a non-zero status.
    void saveBeforeEnding();
    void setupShell();
    void setupShortcuts(GlobalKeys &keys);
    void setupMenu(TrayPresence &tray, const AfterFirstFrame::NotifierItemMaker &notifierItem);
    void setupAreas();
    void connectAreas();
    void scheduleHooks();
    void logPermissions();

    [[nodiscard]] TodayContext todayContext();
    [[nodiscard]] ShelfContext shelfContext() const;
    [[nodiscard]] InsightsContext insightsContext(AfterFirstFrame &late);
    [[nodiscard]] SettingsContext settingsContext();
    [[nodiscard]] DashboardModels dashboardModels() const;
    // "Check for Updates…" and "Check now"; empty in builds that check nothing.
    [[nodiscard]] std::function<void()> updateCheck();
    // Where a card the user saves goes, as the back-ends keep it; any thread.
    [[nodiscard]] CardFiles::Saver cardSaver() const;

    const LaunchOptions m_options;
    const Owned<DesktopBackends> m_backends;
    // Made as the areas are set up, once the notch's first frame is on the screen.
    std::unique_ptr<AfterFirstFrame> m_late;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<LiveActivityCenter> m_activities;
    std::unique_ptr<WrappedHistory> m_history;
    std::unique_ptr<AppContext> m_app;
    // Rates, covers and the update feed; its module loads at the first request.
    std::unique_ptr<HttpClient> m_network;

    // The shell's services.
    std::unique_ptr<X11EventWatcher> m_watcher;
    std::unique_ptr<DesktopQuietProbe> m_probe;
    std::unique_ptr<QuietProbe> m_callProbe; // a scripted call's, over m_probe
    std::unique_ptr<QuietMonitor> m_quiet;
    std::unique_ptr<ToolShortcuts> m_shortcuts;
    Lazy<CameraController> m_camera;
    // The calendar server's stand-in, loaded once the notch has painted; null until made.
    QPointer<DeferredCalendarBackend> m_calendarServer;
    bool m_firstPainted = false;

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

    // What the menu, the views and the hooks ask of the areas; filled in once they are set up.
    ShellActions m_actions;
    // The windows hold the tools' pages and refer to the controller's state and the actions.
    std::unique_ptr<NotchOverlayController> m_overlay;
    std::unique_ptr<DesktopOverlayWindows> m_windows;
    std::unique_ptr<MenuContent> m_menu;
    std::unique_ptr<TrayItem> m_tray;
    // Last, so gone first: the exit hook never reaches a root being taken apart.
    struct ExitSave
    {
        ~ExitSave();
    } m_exitSave;
};
