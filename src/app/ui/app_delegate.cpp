#include "app/ui/app_delegate.h"

#include "app/legacy_migration.h"
#include "app/notch_overlay_controller.h"
#include "app/quiet_monitor.h"
#include "app/shell_actions.h"
#include "app/startup_hooks.h"
#include "app/ui/desktop_overlay_windows.h"
#include "app/ui/desktop_quiet_probe.h"
#include "app/ui/menu_content.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/clock/clock.h"
#include "platform/paths/app_paths.h"
#include "platform/signals/quit_signals.h"
#include "platform/sound/canberra_sound_player.h"
#include "platform/tray/tray_presence.h"
#include "platform/x11/x11_event_watcher.h"
#include "platform/x11/x11_support.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "agents/ui/setup_agents.h"
#include "calc/ui/setup_calc.h"
#include "dashboard/ui/setup_dashboard.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "focus/ui/setup_focus.h"
#include "game/ui/setup_game.h"
#include "insights/screen_time_tracker.h"
#include "insights/ui/setup_insights.h"
#include "insights/ui/wrapped_window.h"
#include "media/ui/setup_media.h"
#include "platform/activity/x11_activity.h"
#include "platform/desktop/desktop_opener.h"
#include "settings/mailto_link.h"
#include "settings/ui/settings_window.h"
#include "settings/ui/setup_settings.h"
#include "settings/ui/update_alert_presenter.h"
#include "settings/update_notice.h"
#include "settings/updater.h"
#include "shelf/shelf_store.h"
#include "shelf/ui/setup_shelf.h"
#include "today/calendar_service.h"
#include "today/reminders_service.h"
#include "today/today_setup.h"
#include "today/ui/setup_today.h"
#include "tools/launcher_model.h"
#include "tools/quick_toggles.h"
#include "tools/tool_shortcuts.h"
#include "tools/ui/setup_system_monitors.h"

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    // The windows refer to the controller's state; they go first.
    m_windows.reset();
    m_overlay.reset();
}

void AppDelegate::migrateLegacyData()
{
    // One migration per launch, so the launch that creates the app folder is remembered.
    static LegacyMigration migration(AppPaths::legacyDataDir(), AppPaths::dataDir());
    migration.run();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // SIGTERM, SIGHUP and SIGINT become a normal quit, so stores save what is pending.
    QuitSignals::ensureInstalled();
    migrateLegacyData();
    setupOverlay();
    setupMenu();
    setupTools();
    logPermissions();
    StartupHooks::schedule(*m_overlay, Clock::system());
}

// Each tool wires itself in with one setup call: it registers its page with ToolPages, its
// timer texts with TimerActivityFeed and its menu and drop actions with ShellActions.
void AppDelegate::setupTools()
{
    setupToday();
    // The statuses the start-up permission line reports.
    ShellActions::shared().calendarPermission = [] { return int(CalendarService::shared().status()); };
    ShellActions::shared().remindersPermission = [] { return int(RemindersService::shared().status()); };
    // Started right after the calendar, as the services' start order has it.
    setupMedia();
    ShellActions::shared().cameraPermission = &CameraHooks::permission;
    m_quiet->ownCameraInUse = &CameraHooks::ownCameraInUse;
    connect(m_overlay.get(), &NotchOverlayController::panelClosed, this, [] { CameraHooks::stop(); });
    if (const auto which = qEnvironmentVariable("PERCHKIT_TEST_PERMISSION"); !which.isEmpty())
        QTimer::singleShot(1000, this, [which] { requestPermissionForTest(which); });
    // The battery monitor starts here: after the calendar (and media), before the agents.
    setupSystemMonitors();
    setupFocus({.openSettings = [] {
        if (ShellActions::shared().showSettings)
            ShellActions::shared().showSettings();
    }});
    ShellActions::shared().toggleFocusTimer = [] { PomodoroModel::shared().toggleFromMenu(); };
    // The watchers start before the agent alerts.
    ShelfSetup::setupPage();
    ShellActions::shared().addToShelf = [](const QList<QUrl> &urls) { ShelfStore::shared().add(urls); };
    ShelfSetup::startWatchers();
    ShelfSetup::scheduleTestHooks();
    // The tracker starts right after the battery monitor in the start order; the event watcher
    // tells its front-window source when the active window changed.
    connect(m_watcher.get(), &X11EventWatcher::activeWindowChanged, &ScreenTimeTracker::sharedFrontSource(),
        &X11FrontAppSource::refresh);
    setupInsights({
        .showWrapped =
            [] {
                if (ShellActions::shared().showWrapped)
                    ShellActions::shared().showWrapped();
            },
        .openSettings =
            [] {
                if (ShellActions::shared().showSettings)
                    ShellActions::shared().showSettings();
            },
        .collapseForShare = [this] { m_overlay->setExpanded(false, QStringLiteral("share"), true); },
        .notifier = &PomodoroNotifier::shared().userNotifier(),
    });
    ShellActions::shared().showWrapped = [] { WrappedWindow::shared().show(std::nullopt); };
    // A tapped recap notification opens the window on its period (none when it names none).
    PomodoroNotifier::shared().setWrappedHandler([](std::optional<QString> period) {
        WrappedWindow::shared().show(period ? WrappedPeriods::fromRawValue(*period) : std::nullopt);
    });
    // The launcher follows the screen-time tracker in the start order.
    LauncherModel::shared().start();
    // The toggles read their states now (dark mode, mute…), so the dashboard shows them at
    // once, and keep awake is let go at quit even when no toggle was ever shown.
    (void)QuickToggles::shared();
    setupCalc();
    static UpdateAlertPresenter updateAlerts;
    UpdateNotice::shared().setAlerts(&updateAlerts);
    // Builds that update through a package manager check nothing, and the menu item stays grey.
    if (Updater::canCheckForUpdates()) {
        ShellActions::shared().checkForUpdates = [] { Updater::checkForUpdates(); };
        UpdateNotice::shared().start();
    }
    ShellActions::shared().emailSupport = [] {
        if (const auto url = MailtoLink::shortSupportMail(Updater::versionString(), MailtoLink::systemDescription()))
            DesktopOpener::shared().openUrl(*url);
    };
    {
        SettingsSetup setup;
        setup.emailSupport = [] { ShellActions::shared().emailSupport(); };
        setup.openWrapped = [] {
            if (ShellActions::shared().showWrapped)
                ShellActions::shared().showWrapped();
        };
        setup.calendarFolder = [] { return TodaySetup::calendarFolder(); };
        setup.chooseCalendarFolder = [] {
            const QString folder = QFileDialog::getExistingDirectory(
                nullptr, QStringLiteral("Choose your calendar folder"), QDir::homePath());
            if (!folder.isEmpty())
                TodaySetup::useCalendarFolder(folder);
        };
        setup.useCalendarServer = [] { TodaySetup::useCalendarFolder(QString()); };
        SettingsWindow &window = setupSettings(std::move(setup));
        ShellActions::shared().showSettings = [&window] { window.show(); };
        ShellActions::shared().showSettingsPage = [&window](const QString &page) {
            AppSettings::shared().setSettingsTab(settingsTabNamed(page));
            window.show();
        };
        ShellActions::shared().makeUpdatePill = [](QWidget *parent) { return makeUpdatePill(parent); };
    }
    setupGame();
    m_overlay->gameIsPlaying = [] { return ::gameIsPlaying(); };
    setupAgents(); // registers its page, then starts the alerts and the log reader
    // Last: its cells read the models the tools above have set up.
    setupDashboard();
    // Services start once every page is registered: the calendar's first heads-up may come at once.
    TodaySetup::setupCalendar();
    connect(m_overlay.get(), &NotchOverlayController::panelOpening, this, [] { TodaySetup::refreshOnExpansion(); });
}

void AppDelegate::requestPermissionForTest(const QString &which)
{
    if (which == QLatin1String("calendar") || which == QLatin1String("reminders"))
        (void)TodaySetup::requestPermissionForTest(which);
    if (which == QLatin1String("camera"))
        CameraHooks::requestAccess();
    Q_UNUSED(which);
}

void AppDelegate::setupOverlay()
{
    m_watcher = std::make_unique<X11EventWatcher>();
    m_probe = std::make_unique<DesktopQuietProbe>(m_watcher.get());
    m_quiet = std::make_unique<QuietMonitor>(*m_probe, Clock::system());
    m_windows
        = std::make_unique<DesktopOverlayWindows>(AppSettings::shared(), LiveActivityCenter::shared(), m_watcher.get());
    m_overlay = std::make_unique<NotchOverlayController>(
        *m_windows, AppSettings::shared(), LiveActivityCenter::shared(), *m_quiet, Clock::system());
    m_overlay->quitApplication = [] { QCoreApplication::quit(); };
    m_overlay->playHeadsUpSound = [] {
        static CanberraSoundPlayer player;
        player.play(QStringLiteral("Glass"));
    };
    m_windows->attach(m_overlay.get());
    m_overlay->start();
    // A global key opens its tool, or toggles the notch.
    auto &shortcuts = ToolShortcuts::shared();
    shortcuts.onFire = [overlay = QPointer<NotchOverlayController>(m_overlay.get())](const ShortcutTarget &target) {
        if (overlay)
            overlay->openFromShortcut(target.tool);
    };
    if (!shortcuts.handlerInstalled) {
        shortcuts.handlerInstalled = true;
        shortcuts.installHandler();
    }
    shortcuts.registerAll();
}

void AppDelegate::setupMenu()
{
    m_menu = std::make_unique<MenuContent>([this] { return m_overlay.get(); });
    m_tray = new TrayItem(
        m_menu.get(), TrayPresence::shared(), [] { return X11::embeddingTrayRunning(); }, this);
}

void AppDelegate::logPermissions()
{
    if (!DebugLog::isOn())
        return;
    const auto status = [](const std::function<int()> &read) { return read ? read() : 0; };
    const ShellActions &a = ShellActions::shared();
    DebugLog::write(QStringLiteral("permissions: calendar=%1 reminders=%2 camera=%3 (0 undecided, 2 denied, 3 granted)")
                        .arg(status(a.calendarPermission))
                        .arg(status(a.remindersPermission))
                        .arg(status(a.cameraPermission)));
}
