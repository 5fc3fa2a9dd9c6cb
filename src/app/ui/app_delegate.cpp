#include "app/ui/app_delegate.h"

#include "agents/ai_usage_model.h"
#include "agents/claude_alert_center.h"
#include "agents/claude_hooks.h"
#include "app/focus_hooks.h"
#include "app/notch_overlay_controller.h"
#include "app/quiet_monitor.h"
#include "app/startup_hooks.h"
#include "app/ui/area_links.h"
#include "app/ui/desktop_overlay_windows.h"
#include "app/ui/desktop_quiet_probe.h"
#include "app/ui/first_paint.h"
#include "app/ui/menu_content.h"
#include "app/ui/overlay_panels.h"
#include "app/ui/tool_hooks.h"
#include "components/caret_rest.h"
#include "components/icons.h"
#include "components/popup_look.h"
#include "components/window_look.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "core/shell_actions.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "insights/mileage_card.h"
#include "insights/ui/mileage_share.h"
#include "insights/ui/wrapped_window.h"
#include "insights/wrapped_model.h"
#include "media/camera_controller.h"
#include "media/media_controller.h"
#include "platform/appearance/color_scheme.h"
#include "platform/autostart/login_item.h"
#include "platform/camera/camera_module.h"
#include "platform/clipboard/clipboard.h"
#include "platform/clock/clock.h"
#include "platform/defaults/defaults_store.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/files/file_locks.h"
#include "platform/files/file_source.h"
#include "platform/files/icon_files.h"
#include "platform/files/message_catalog.h"
#include "platform/files/save_queue.h"
#include "platform/files/shared_save.h"
#include "platform/net/net_module.h"
#include "platform/notifier/user_notifier.h"
#include "platform/paths/app_paths.h"
#include "platform/session/login_session.h"
#include "platform/signals/quit_signals.h"
#include "platform/sound/sound_player.h"
#include "platform/tray/tray_presence.h"
#include "platform/x11/x11_event_watcher.h"
#include "platform/x11/x11_support.h"
#include "platform/x11/xcb_helpers.h"
#include "settings/mailto_link.h"
#include "settings/ui/settings_window.h"
#include "settings/ui/update_alert_presenter.h"
#include "settings/update_notice.h"
#include "settings/updater.h"
#include "shelf/image_converter.h"
#include "shelf/shelf_store.h"
#include "today/calendar_service.h"
#include "today/reminders_service.h"
#include "tools/dev_server_monitor.h"
#include "tools/launcher_model.h"
#include "tools/quick_toggles.h"
#include "tools/system_stats_monitor.h"
#include "tools/tool_shortcuts.h"

#include "platform/calendar/calendar_server_module.h"
#include "platform/modules/app_module.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <utility>

AppDelegate::AppDelegate(LaunchOptions options, Owned<DesktopBackends> backends, Clock &clock)
    : m_options(std::move(options))
    , m_backends(std::move(backends))
{
    DesktopBackends &b = *m_backends;
    const DesktopBackends::Actors acts = b.actors();
    m_settings = std::make_unique<AppSettings>(*b.defaults, acts.loginItem);
    // Named icons (desktop entries, tray items) come from the desktop's icon theme folders.
    Icons::setSearchPath(IconFiles::SearchPath::system());
    m_activities = std::make_unique<LiveActivityCenter>(clock);
    m_history = std::make_unique<WrappedHistory>(
        b.inputs().historyFile, b.quitSaves, WrappedHistory::Options {.clock = clock});
    m_app = std::make_unique<AppContext>(AppContext {
        .clock = clock,
        .settings = *m_settings,
        .defaults = *b.defaults,
        .activities = *m_activities,
        .history = *m_history,
        .opener = acts.opener,
        .clipboard = acts.clipboard,
        .notifier = acts.notifier,
        .sound = *b.sound,
        .session = acts.session,
    });
    // Made on the client's own thread at the first request; the module's folder is found here.
    m_network = std::make_unique<DeferredHttpClient>([moduleDir = AppModule::dir()] {
        return loadHttpClient([](const QString &line) { DebugLog::write(line); }, moduleDir);
    });
    // The camera's back-end starts only when the mirror first shows (or a hook asks for access).
    m_camera = Lazy<CameraController>([&clock] {
        auto pipeline = loadCameraPipeline();
        auto controller = std::make_unique<CameraController>(*pipeline, clock);
        pipeline.release()->setParent(controller.get());
        return controller;
    });
}

AppDelegate::~AppDelegate() = default;

AppDelegate::ExitSave::~ExitSave()
{
    QuitSignals::clearExitSave();
}

// The start-up sequence: the notch first; once its first frame is on the screen, each area is
// built over the services above by one setup call, which registers its pages with ToolPages and
// starts its services, in the services' start order. Nothing the areas do shows in that first
// frame, and no key, hover or second launch is handled before they are all set up: they run in
// one turn of the event loop.
void AppDelegate::start(std::function<void()> ready)
{
    // SIGTERM, SIGHUP and SIGINT become a normal quit, so stores save what is pending. Every quit
    // saves every store and ends within the deadline.
    QuitSignals::ensureInstalled();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { saveBeforeEnding(); });
    // An end without a quit saves too: when the X server goes, Qt's display connection ends the
    // process with exit() before any quit is asked for.
    QuitSignals::saveOnExit([this] {
        DebugLog::write(QStringLiteral("quit: ending without a quit; saving"));
        // Most likely the display went: nothing more is asked of it.
        Xcb::markServerGone();
        saveBeforeEnding();
    });
    // Where the keyboard goes: a test that drives a window from the keyboard learns from it
    // that a key was taken before it presses the next.
    if (DebugLog::isOn())
        connect(qApp, &QApplication::focusChanged, this, [](QWidget *, QWidget *now) {
            if (!now) {
                DebugLog::write(QStringLiteral("focus: nothing"));
                return;
            }
            const QString name = now->accessibleName().isEmpty() ? now->objectName() : now->accessibleName();
            DebugLog::write(
                QStringLiteral("focus: %1 \"%2\" in \"%3\"")
                    .arg(QString::fromLatin1(now->metaObject()->className()), name, now->window()->windowTitle()));
        });
    // Before any store is made (a copy that ended may have held the former data folder).
    m_backends->prepareDataFolder();
    setupShell();
    afterFirstPaint(m_windows->panel(), [this, ready = std::move(ready)] {
        DebugLog::write(QStringLiteral("startup: first paint"));
        setupAreas();
        if (ready)
            ready();
        // The calendar server's module and the first scan of the agents' logs wait for the next
        // turn, so the loop answers between them.
        QTimer::singleShot(0, this, [this] {
            m_firstPainted = true;
            if (m_calendarServer)
                m_calendarServer->load();
            if (m_agents.usage)
                m_agents.usage->start();
        });
    });
}

bool AppDelegate::saveEverything()
{
    // A lock another copy holds is no longer waited for: every store is written now, merged
    // with what the other copy saved, taking the lock only where it is free.
    SharedSave::stopWaitingForLocks();
    // Every store the app made joined the list as it was made.
    const auto unsaved = m_backends->quitSaves.saveAll(QDeadlineTimer(QuitSignals::kSaveDeadlineMs));
    for (const auto &[store, why] : unsaved)
        DebugLog::write(QStringLiteral("quit: %1 not saved: %2").arg(store, why));
    if (!unsaved.isEmpty())
        return false;
    DebugLog::write(QStringLiteral("quit: every store saved"));
    return true;
}

void AppDelegate::saveBeforeEnding()
{
    QuitSignals::clearExitSave();
    QuitSignals::startDeadline();
    const bool saved = saveEverything();
    DebugLog::flush();
    if (!saved)
        QuitSignals::endUnsaved();
    QuitSignals::noteSaved();
}

void AppDelegate::setupAreas()
{
    const AppContext &app = *m_app;
    DesktopBackends &b = *m_backends;
    const DesktopBackends::Actors acts = b.actors();
    const DesktopBackends::Inputs &in = b.inputs();
    m_late = b.afterFirstFrame(*m_watcher);
    AfterFirstFrame &late = *m_late;
    // Menus and tooltips take the notch's look; the first of them comes with the tray item.
    PopupLook::install();
    // Text carets rest after a while without input, as on the Linux desktops.
    CaretRest::install();
    setupShortcuts(*late.keys);
    setupMenu(*late.tray, late.notifierItem);
    m_today = setupToday(todayContext());
    m_media = setupMedia({.app = app, .players = acts.players, .network = *m_network, .camera = m_camera});
    // A demo's table holds only its samples: the app's own pid, whatever it is, is none of them.
    m_monitors = setupSystemMonitors({
        .app = app,
        .counters = *b.counters,
        .power = *b.power,
        .listeners = acts.listeners,
        .signaller = acts.signaller,
        .trayIcons = late.followed().trayIcons,
        .ownPid = in.ownPid,
    });
    m_focus = setupFocus({.app = app, .shell = m_actions});
    m_shelf = setupShelf(shelfContext());
    if (in.stockShelf)
        in.stockShelf(*m_shelf.store);
    // Before the recaps: their reminders read the agents' usage at their first check.
    m_agents = setupAgents({
        .app = app,
        .processes = *b.processes,
        .logFiles = FileSource::system(),
        .eventsWatch = *b.agentEvents,
        .locks = FileLocks::system(),
        .hooks = acts.agentHooks,
        .logRoot = m_options.aiHome,
        .hookFiles = b.hookFiles,
        .makeUsage = [&b](AIUsageModel::Dependencies deps) { return b.makeUsage(std::move(deps)); },
    });
    if (in.readsAgentAlerts)
        m_agents.alerts->start();
    m_insights = setupInsights(insightsContext(late));
    // After the mileage: a move anywhere is counted first, then decides on the open panel.
    m_windows->followPointer(*late.pointer);
    if (in.announcesRecaps)
        m_insights.startReminders(app);
    m_desktopTools = setupDesktopTools({
        .app = app,
        .launcher = acts.launcher,
        .toggles = b.makeToggles(),
        .desktopDir = AppPaths::desktopDir(),
    });
    m_calc = setupCalc({.app = app, .network = *m_network, .sampleHistory = in.calcSamples});
    m_settingsArea = setupSettings(settingsContext());
    m_game = setupGame({
        .app = app,
        .autoplay = m_options.testGame,
        .made = [overlay = m_overlay.get()](ZindleRun &run) { AreaLinks::connectGame(run, *overlay); },
    });
    // Last: its cells read the models the areas above have set up.
    m_dashboard.emplace(setupDashboard(dashboardModels()));
    connectAreas();
    // Services start once every page is registered: the calendar's first heads-up may come at once.
    m_today.start(app);
    logPermissions();
    scheduleHooks();
}

void AppDelegate::setupShell()
{
    const AppContext &app = *m_app;
    m_watcher = std::make_unique<X11EventWatcher>();
    // The display is gone: what is counted so far is written now, before Qt ends the process.
    connect(m_watcher.get(), &X11EventWatcher::connectionLost, this, [this] {
        DebugLog::write(QStringLiteral("quit: the X server went; saving"));
        saveBeforeEnding();
    });
    m_probe = std::make_unique<DesktopQuietProbe>(m_watcher.get());
    // A scripted call holds the camera from the start.
    if (m_options.testCall)
        m_callProbe = std::make_unique<CallQuietProbe>(*m_probe);
    m_quiet = std::make_unique<QuietMonitor>(m_callProbe ? *m_callProbe : *m_probe, app.clock);
    m_windows = std::make_unique<DesktopOverlayWindows>(app.settings, app.activities, m_actions, m_watcher.get());
    m_overlay = std::make_unique<NotchOverlayController>(*m_windows, app.settings, app.activities, *m_quiet, app.clock,
        *m_backends->colorScheme,
        NotchOverlayController::Options {.pinnedOpen = m_options.pinExpanded, .backdrop = m_options.backdrop});
    m_overlay->quitApplication = [] { QCoreApplication::quit(); };
    m_overlay->playHeadsUpSound = [&sound = app.sound] { sound.play(Sound::sessionEnded); };
    m_windows->attach(m_overlay.get());
    m_overlay->start();
}

void AppDelegate::setupShortcuts(GlobalKeys &keys)
{
    const AppContext &app = *m_app;
    // A global key opens its tool, or toggles the notch.
    m_shortcuts = std::make_unique<ToolShortcuts>(app.defaults, keys);
    ToolShortcuts &shortcuts = *m_shortcuts;
    shortcuts.onFire = [overlay = QPointer<NotchOverlayController>(m_overlay.get())](const ShortcutTarget &target) {
        if (overlay)
            overlay->openFromShortcut(target.tool);
    };
    shortcuts.installHandler();
    shortcuts.registerAll();
    // A key another client held may be free by now.
    if (m_overlay) {
        NotchState &state = m_overlay->state();
        connect(&state, &NotchState::isExpandedChanged, &shortcuts, [&state, &shortcuts] {
            if (state.isExpanded())
                shortcuts.retryRefused();
        });
    }
}

void AppDelegate::setupMenu(TrayPresence &tray, const AfterFirstFrame::NotifierItemMaker &notifierItem)
{
    m_menu = std::make_unique<MenuContent>(m_app->settings, m_overlay.get(), m_actions);
    m_tray = std::make_unique<TrayItem>(m_menu.get(), tray,
        TrayLook {.embeddingTray = [] { return X11::embeddingTrayRunning(); },
            .embeddingTrayColor = [] { return X11::trayIconColor(); },
            .notifierItem = notifierItem});
    connect(m_watcher.get(), &X11EventWatcher::trayChanged, m_tray.get(), &TrayItem::embeddingTrayChanged);
    // The same menu on the notch itself, with a tray or without (where it is the only way to it).
    // Opened once the press is delivered: a menu open by then takes the press as one outside it.
    connect(
        m_windows.get(), &DesktopOverlayWindows::menuRequested, m_menu.get(),
        [menu = m_menu.get()](QPoint at) { menu->popup(at); }, Qt::QueuedConnection);
}

TodayContext AppDelegate::todayContext()
{
    const QDateTime now = m_app->clock.now();
    const DesktopBackends::Inputs &in = m_backends->inputs();
    TodayContext ctx {
        .app = *m_app,
        .quit = m_backends->quitSaves,
        .calendarFolder = in.calendarFolder,
        // A sample day stands in for the user's calendars and to-dos; a scripted meeting for the events.
        .presetEvents
        = m_options.testMeetingIn ? PresetCalendar::oneMeeting(now, *m_options.testMeetingIn) : in.sampleDay,
        .presetReminders = in.sampleDay,
        .tasks = in.tasksFile,
        .notes = in.notesFile,
        .notesLegacyPath = in.notesLegacyPath,
    };
    if (in.calendarServer)
        ctx.calendarServer = [this, make = in.calendarServer] {
            std::unique_ptr<DeferredCalendarBackend> server = make();
            m_calendarServer = server.get();
            if (m_firstPainted)
                server->load();
            return server;
        };
    return ctx;
}

ShelfContext AppDelegate::shelfContext() const
{
    Clipboard &clipboard = m_backends->actors().clipboard;
    const DesktopBackends::Inputs &in = m_backends->inputs();
    return {
        .app = *m_app,
        .quit = m_backends->quitSaves,
        .file = in.shelfFile,
        .downloadsDir = in.downloadsDir,
        .convertedDir = in.convertedDir,
        .heif = m_backends->heif.get(),
        .convert = in.convert,
        .writeClipboard = [&clipboard](const QList<QUrl> &files) { clipboard.setFiles(files); },
        .makeFolderWatch = in.folderWatch,
        .watchDownloads = bool(in.folderWatch),
        .watchScreenshots = bool(in.folderWatch),
        .screenshotFolder = m_options.screenshotDir,
        .screenshotCatalogs = CatalogLocations::fromEnvironment(),
    };
}

InsightsContext AppDelegate::insightsContext(AfterFirstFrame &late)
{
    return {
        .app = *m_app,
        .screenTime = late.followed().screenTime,
        .mileage = late.followed().mileage,
        .pointer = *late.pointer,
        .usage = *m_agents.usage,
        .recapSources = m_backends->inputs().recapSources,
        .saveCard = cardSaver(),
        .shell = m_actions,
        // The recap window follows the Appearance setting and the desktop's preference.
        .look = {m_settings.get(), m_backends->colorScheme.get()},
    };
}

SettingsContext AppDelegate::settingsContext()
{
    TodayArea &today = m_today;
    std::function<void()> check = updateCheck();
    const bool onSchedule = check && m_backends->inputs().checksUpdatesOnSchedule;
    return {
        .app = *m_app,
        .network = *m_network,
        .shortcuts = *m_shortcuts,
        .toggles = *m_desktopTools.toggles,
        .hooks = m_backends->actors().agentHooks,
        .checkForUpdates = std::move(check),
        .checkOnSchedule = onSchedule,
        .updateFeed = m_options.updateFeed,
        .shell = m_actions,
        .calendarFolder = [&today] { return today.sources->folder(); },
        .chooseCalendarFolder = [&today] { today.chooseFolder(); },
        .useCalendarServer = [&today] { today.sources->useFolder(QString()); },
        // The settings window follows the Appearance setting and the desktop's preference.
        .look = {m_settings.get(), m_backends->colorScheme.get()},
    };
}

DashboardModels AppDelegate::dashboardModels() const
{
    const AppContext &app = *m_app;
    DashboardModels m {app.settings, app.clock, app.opener};
    m.history = &app.history;
    m.calendar = m_today.calendar.get();
    m.pomodoro = m_focus.pomodoro.get();
    m.tasks = m_today.tasks.get();
    m.notes = m_today.notes.get();
    m.reminders = m_today.reminders.get();
    m.media = m_media.controller.get();
    m.ai = m_agents.usage.get();
    m.stats = m_monitors.stats.get();
    m.devServers = m_monitors.devServers.get();
    m.shelf = m_shelf.store.get();
    m.screenTime = &m_late->followed().screenTime;
    m.mileage = &m_late->followed().mileage;
    m.launcher = m_desktopTools.launcher.get();
    m.toggles = m_desktopTools.toggles.get();
    Mileage &mileage = m_late->followed().mileage;
    // The figures are read here, on the GUI thread; the card is drawn and written on a worker.
    m.saveMileageCard
        = [&mileage, &clock = app.clock, save = cardSaver()](double meters) -> DashboardModels::CardWrite {
        return [meters, week = mileage.recentDays(7), save, now = clock.now()] {
            return MileageCard::saveToDownloads(meters, week, save, now);
        };
    };
    m.shareMileage = [share = m_insights.share](const QRect &anchor, std::function<void()> collapse) {
        share.get().present(anchor, collapse);
    };
    return m;
}

// What the areas offer each other and the shell: the menu's items, the header's actions, drops
// on the notch, and the few signals that cross from one area to another.
void AppDelegate::connectAreas()
{
    const AppContext &app = *m_app;
    ShellActions &actions = m_actions;
    PomodoroModel &pomodoro = *m_focus.pomodoro;
    actions.toggleFocusTimer = [&pomodoro] { pomodoro.toggleFromMenu(); };
    actions.showWrapped = [window = m_insights.window] { window.get().show(std::nullopt); };
    actions.emailSupport = [&opener = app.opener] {
        if (const auto url = MailtoLink::shortSupportMail(Updater::versionString(), MailtoLink::systemDescription()))
            opener.openUrl(*url);
    };
    actions.checkForUpdates = updateCheck();
    SettingsWindow &window = *m_settingsArea.window;
    AppSettings &settings = app.settings;
    actions.showSettings = [&window] { window.show(); };
    actions.showSettingsPage = [&window, &settings](const QString &page) {
        settings.setSettingsTab(settingsTabNamed(page));
        window.show();
    };
    const SettingsArea &settingsArea = m_settingsArea;
    actions.makeUpdatePill = [&settingsArea](QWidget *parent) { return settingsArea.makeUpdatePill(parent); };
    ShelfStore &shelf = *m_shelf.store;
    actions.addToShelf = [&shelf](const QList<QUrl> &urls) { shelf.add(urls); };

    // The start-up permission line's statuses.
    CalendarService &calendar = *m_today.calendar;
    RemindersService &reminders = *m_today.reminders;
    actions.calendarPermission = [&calendar] { return int(calendar.status()); };
    actions.remindersPermission = [&reminders] { return int(reminders.status()); };
    actions.cameraPermission = [camera = m_camera] { return CameraHooks::permission(camera); };

    // The scripted call is another application's, whatever the mirror does.
    if (!m_callProbe)
        m_quiet->ownCameraInUse = [camera = m_camera] { return CameraHooks::ownCameraInUse(camera); };
    connect(m_overlay.get(), &NotchOverlayController::panelClosed, this,
        [camera = m_camera] { CameraHooks::stop(camera); });
    TodayArea &today = m_today;
    connect(m_overlay.get(), &NotchOverlayController::panelOpening, this, [&today] { today.refresh(); });
    GameArea &game = m_game;
    m_overlay->gameIsPlaying = [&game] { return game.isPlaying(); };

    // Once the recap has been looked at, each finished scan of the agents' logs refreshes it.
    connect(
        m_agents.usage.get(), &AIUsageModel::lastScanChanged, m_insights.wrapped.get(), &WrappedModel::aiScanFinished);
    AreaLinks::connect({*m_focus.pomodoro, *m_focus.notifier, calendar, *m_agents.alerts, m_game.game}, *m_overlay);
    // A tapped recap notification opens the window on its period (none when it names none).
    m_focus.notifier->setWrappedHandler([window = m_insights.window](std::optional<QString> period) {
        window.get().show(period ? WrappedPeriods::fromRawValue(*period) : std::nullopt);
    });
}

void AppDelegate::scheduleHooks()
{
    std::vector<StartupHooks::Action> toolHooks = ToolHooks::schedule(m_options,
        {
            .clock = m_app->clock,
            .overlay = *m_overlay,
            .pomodoro = *m_focus.pomodoro,
            .shelf = *m_shelf.store,
            .devServers = *m_monitors.devServers,
            .calendar = *m_today.calendar,
            .reminders = *m_today.reminders,
            .mileage = m_late->followed().mileage,
            .wrappedSources = m_insights.sources,
            .saveCard
            = [&b = *m_backends](const QByteArray &png, const QString &base) { return b.hookSaveCard(png, base); },
            .wrappedWindow = m_insights.window,
            .share = m_insights.share,
            .camera = m_camera,
            .startFocusBlock = m_backends->inputs().startFocusBlock,
        });
    StartupHooks::schedule(*m_overlay, m_app->clock, m_options, m_actions, std::move(toolHooks));
}

std::function<void()> AppDelegate::updateCheck()
{
    // Builds that update through a package manager check nothing, and the menu item stays grey.
    if (!Updater::canCheckForUpdates())
        return {};
    return [this] {
        if (m_settingsArea.updates && m_settingsArea.alerts)
            m_backends->checkForUpdates(*m_settingsArea.updates, *m_settingsArea.alerts);
    };
}

CardFiles::Saver AppDelegate::cardSaver() const
{
    return [&b = *m_backends](const QByteArray &png, const QString &base) { return b.saveCard(png, base); };
}

void AppDelegate::logPermissions()
{
    if (!DebugLog::isOn())
        return;
    const auto status = [](const std::function<int()> &read) { return read ? read() : 0; };
    const ShellActions &a = m_actions;
    DebugLog::write(QStringLiteral("permissions: calendar=%1 reminders=%2 camera=%3 (0 undecided, 2 denied, 3 granted)")
                        .arg(status(a.calendarPermission))
                        .arg(status(a.remindersPermission))
                        .arg(status(a.cameraPermission)));
}
