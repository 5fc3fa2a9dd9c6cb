#include "app/ui/app_delegate.h"

#include "agents/ai_usage_model.h"
#include "agents/claude_alert_center.h"
#include "agents/claude_hooks.h"
#include "app/focus_hooks.h"
#include "app/legacy_migration.h"
#include "app/notch_overlay_controller.h"
#include "app/quiet_monitor.h"
#include "app/shell_actions.h"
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
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "insights/cursor_mileage.h"
#include "insights/demo_mileage.h"
#include "insights/demo_screen_time.h"
#include "insights/mileage_card.h"
#include "insights/screen_time_tracker.h"
#include "insights/ui/mileage_share.h"
#include "insights/ui/wrapped_window.h"
#include "insights/wrapped_model.h"
#include "media/camera_controller.h"
#include "media/media_controller.h"
#include "platform/activity/x11_activity.h"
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
#include "platform/files/inotify_folder_watch.h"
#include "platform/files/message_catalog.h"
#include "platform/files/shared_save.h"
#include "platform/image/libheif_decoder.h"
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
#include "shelf/demo_shelf.h"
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
#include "platform/calendar/folder_calendar_backend.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <cstdlib>
#include <utility>

namespace {

QString demoFile(const QString &name)
{
    return QDir::tempPath() + QStringLiteral("/velmora-demo-") + name;
}

ClaudeHookFiles hookFiles(const LaunchOptions &options)
{
    ClaudeHookFiles files = ClaudeHookFiles::standard();
    files.settings = options.claudeSettings.value_or(files.settings);
    files.events = options.claudeEvents.value_or(files.events);
    return files;
}

} // namespace

AppDelegate::AppDelegate(LaunchOptions options)
    : m_options(std::move(options))
    , m_backends(m_options.demo ? DesktopBackends::forDemo(hookFiles(m_options))
                                : DesktopBackends::forDesktop(hookFiles(m_options)))
{
    Clock &clock = Clock::system();
    // What Qt's own dialogs remember (the folder chooser's last folder and view) stays in the
    // run's scratch in a demo, never in the user's configuration.
    if (m_options.demo)
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            AppPaths::privateDir(QStringLiteral("demo-settings")).value_or(QDir::tempPath()));
    // The demo's finished focus blocks, where the timer reads the day's blocks.
    if (m_options.demo && !m_options.pomodoroTest)
        FocusHooks::seedDemoBlocks(*m_backends.defaults, clock.now());
    m_settings = std::make_unique<AppSettings>(*m_backends.defaults, *m_backends.loginItem);
    // The settings and recap windows follow the Appearance setting and the desktop's preference.
    WindowLook::setSources(m_settings.get(), m_backends.colorScheme.get());
    // Named icons (desktop entries, tray items) come from the desktop's icon theme folders.
    Icons::setSearchPath(IconFiles::SearchPath::system());
    m_activities = std::make_unique<LiveActivityCenter>(clock);
    // A demo reads the recap history and never adds to it.
    std::unique_ptr<WrappedHistoryStore> historyFile;
    if (m_options.demo)
        historyFile = std::make_unique<UnkeptHistoryFile>(WrappedHistory::defaultPath());
    else
        historyFile = std::make_unique<WrappedHistoryFile>(WrappedHistory::defaultPath());
    m_history = std::make_unique<WrappedHistory>(clock, std::move(historyFile));
    m_app = std::make_unique<AppContext>(AppContext {
        .clock = clock,
        .settings = *m_settings,
        .defaults = *m_backends.defaults,
        .activities = *m_activities,
        .history = *m_history,
        .opener = *m_backends.opener,
        .clipboard = *m_backends.clipboard,
        .notifier = *m_backends.notifier,
        .sound = *m_backends.sound,
        .session = *m_backends.session,
    });
    m_saveCard = m_options.demo ? CardFiles::Saver([](const QByteArray &, const QString &base) {
        const QString path = QDir(AppPaths::downloadsDir()).filePath(base + QStringLiteral(".png"));
        DebugLog::write(QStringLiteral("demo: would save ") + path);
        return std::optional<QString>(path);
    })
                                : CardFiles::into([] { return AppPaths::downloadsDir(); });
    m_heif = std::make_unique<LibheifDecoder>();
    m_network = std::make_unique<DeferredHttpClient>(
        [] { return loadHttpClient([](const QString &line) { DebugLog::write(line); }); });
    // The camera's back-end starts only when the mirror first shows (or a hook asks for access).
    m_camera = Lazy<CameraController>([&clock] {
        auto pipeline = loadCameraPipeline();
        auto controller = std::make_unique<CameraController>(*pipeline, clock);
        pipeline.release()->setParent(controller.get());
        return controller;
    });
}

AppDelegate::~AppDelegate()
{
    if (s_savesAtExit == this)
        s_savesAtExit = nullptr;
    // The windows hold the tools' pages and refer to the controller's state; they go first, then
    // the areas in reverse start order, then the services they were built over.
    delete m_tray;
    m_menu.reset();
    m_windows.reset();
    m_overlay.reset();
    m_dashboard.reset();
    m_agents = {};
    m_game = {};
    m_settingsArea = {};
    m_calc = {};
    m_desktopTools = {};
    m_insights = {};
    m_shelf = {};
    m_focus = {};
    m_monitors = {};
    m_media = {};
    m_today = {};
    m_camera.reset();
    m_shortcuts.reset();
    m_quiet.reset();
    m_callProbe.reset();
    m_probe.reset();
    m_watcher.reset();
}

void AppDelegate::migrateLegacyData()
{
    // One migration per launch, so the launch that creates the app folder is remembered.
    static LegacyMigration migration(AppPaths::legacyDataDir(), AppPaths::dataDir());
    migration.run();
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
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        QuitSignals::startDeadline();
        saveEverything();
        s_savesAtExit = nullptr;
        QuitSignals::noteSaved();
    });
    // An end without a quit saves too: when the X server goes, Qt's display connection ends the
    // process with exit() before any quit is asked for.
    s_savesAtExit = this;
    static const bool registered = std::atexit(&AppDelegate::saveAtExit) == 0;
    Q_UNUSED(registered);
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
    // A demo leaves the user's folders as they are.
    if (!m_options.demo)
        migrateLegacyData();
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

AppDelegate *AppDelegate::s_savesAtExit = nullptr;

void AppDelegate::saveAtExit()
{
    AppDelegate *app = std::exchange(s_savesAtExit, nullptr);
    if (!app)
        return;
    DebugLog::write(QStringLiteral("quit: ending without a quit; saving"));
    // Most likely the display went: nothing more is asked of it.
    Xcb::markServerGone();
    QuitSignals::startDeadline();
    app->saveEverything();
    DebugLog::flush();
}

void AppDelegate::saveEverything()
{
    // A lock another copy holds is no longer waited for: every store is written now, merged
    // with what the other copy saved, taking the lock only where it is free.
    SharedSave::stopWaitingForLocks();
    m_backends.defaults->flush();
    m_history->flush();
    if (m_today.tasks)
        m_today.tasks->flush();
    if (m_today.notes)
        m_today.notes->flush();
    if (m_shelf.store)
        m_shelf.store->flush();
    if (m_insights.screenTime)
        m_insights.screenTime->flush();
    if (m_insights.mileage)
        m_insights.mileage->flush();
    DebugLog::write(QStringLiteral("quit: every store saved"));
}

void AppDelegate::setupAreas()
{
    const AppContext &app = *m_app;
    if (m_backends.makeAfterFirstFrame)
        std::exchange(m_backends.makeAfterFirstFrame, nullptr)(m_backends);
    // The screen-time tracker hears from the event watcher when the active window changed.
    connect(
        m_watcher.get(), &X11EventWatcher::activeWindowChanged, m_backends.front.get(), &X11FrontAppSource::refresh);
    // Menus and tooltips take the notch's look; the first of them comes with the tray item.
    PopupLook::install();
    // Text carets rest after a while without input, as on the Linux desktops.
    CaretRest::install();
    setupShortcuts();
    setupMenu();
    m_today = setupToday(todayContext());
    m_media = setupMedia({app, *m_backends.players, *m_network, m_camera});
    // A demo's table holds only its samples: the app's own pid, whatever it is, is none of them.
    m_monitors = setupSystemMonitors({app, *m_backends.counters, *m_backends.power, *m_backends.listeners,
        *m_backends.signaller, *m_backends.trayIcons, m_options.demo ? 0 : QCoreApplication::applicationPid()});
    m_focus = setupFocus({app, [] { ShellActions::run(ShellActions::shared().showSettings); }});
    m_shelf = setupShelf(shelfContext());
    if (m_options.demo)
        DemoShelf::shelve(*m_shelf.store, DemoShelf::urls(DemoShelf::Sources::installed()));
    // Before the recaps: their reminders read the agents' usage at their first check.
    m_agents = setupAgents({app, *m_backends.processes, FileSource::system(), *m_backends.agentEvents,
        FileLocks::system(), *m_backends.agentHooks, m_options.aiHome, hookFiles(m_options), m_backends.makeUsage});
    // A demo reads no alert from the agents.
    if (!m_options.demo)
        m_agents.alerts->start();
    m_insights = setupInsights(insightsContext());
    // A demo tells of no recap.
    if (!m_options.demo)
        m_insights.startReminders(app);
    m_desktopTools
        = setupDesktopTools({app, *m_backends.launcher, m_backends.makeToggles(m_backends), AppPaths::desktopDir()});
    m_calc = setupCalc({app, *m_network, m_options.demo ? CalcHistoryStore::Samples(&DemoMode::calcHistory) : nullptr});
    m_settingsArea = setupSettings(settingsContext());
    m_game = setupGame({app, m_options.testGame,
        [overlay = m_overlay.get()](ZindleRun &run) { AreaLinks::connectGame(run, *overlay); }});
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
        if (s_savesAtExit != this)
            return;
        DebugLog::write(QStringLiteral("quit: the X server went; saving"));
        s_savesAtExit = nullptr;
        QuitSignals::startDeadline();
        saveEverything();
        DebugLog::flush();
    });
    m_probe = std::make_unique<DesktopQuietProbe>(m_watcher.get());
    // A scripted call holds the camera from the start.
    if (m_options.testCall)
        m_callProbe = std::make_unique<CallQuietProbe>(*m_probe);
    m_quiet = std::make_unique<QuietMonitor>(m_callProbe ? *m_callProbe : *m_probe, app.clock);
    m_windows = std::make_unique<DesktopOverlayWindows>(app.settings, app.activities, m_watcher.get());
    m_overlay = std::make_unique<NotchOverlayController>(*m_windows, app.settings, app.activities, *m_quiet, app.clock,
        *m_backends.colorScheme,
        NotchOverlayController::Options {.pinnedOpen = m_options.pinExpanded, .backdrop = m_options.backdrop});
    m_overlay->quitApplication = [] { QCoreApplication::quit(); };
    m_overlay->playHeadsUpSound = [&sound = app.sound] { sound.play(Sound::sessionEnded); };
    m_windows->attach(m_overlay.get());
    m_overlay->start();
}

void AppDelegate::setupShortcuts()
{
    const AppContext &app = *m_app;
    // A global key opens its tool, or toggles the notch.
    m_shortcuts = std::make_unique<ToolShortcuts>(app.defaults, *m_backends.keys);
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

void AppDelegate::setupMenu()
{
    m_menu = std::make_unique<MenuContent>(m_app->settings, [this] { return m_overlay.get(); });
    m_tray = new TrayItem(m_menu.get(), *m_backends.tray,
        {.embeddingTray = [] { return X11::embeddingTrayRunning(); },
            .embeddingTrayColor = [] { return X11::trayIconColor(); }},
        this);
    connect(m_watcher.get(), &X11EventWatcher::trayChanged, m_tray, &TrayItem::refreshLook);
}

TodayContext AppDelegate::todayContext() const
{
    TodayContext ctx {.app = *m_app};
    const QDateTime now = m_app->clock.now();
    // A scripted meeting, or else a demo's sample day, stands in for the user's calendars; a
    // demo's to-dos are the sample day's either way.
    if (m_options.demo)
        ctx.presetEvents = ctx.presetReminders = PresetCalendar::sampleDay(now);
    if (m_options.testMeetingIn)
        ctx.presetEvents = PresetCalendar::oneMeeting(now, *m_options.testMeetingIn);
    if (m_options.demo) {
        // Samples kept in memory, and never the user's calendars or files.
        ctx.tasks.filePath = demoFile(QStringLiteral("tasks.json"));
        ctx.tasks.storage = std::make_shared<MemoryStoreFile>(
            ctx.tasks.filePath, TaskStore::encode(TaskStore::sampleItems(now)), now);
        ctx.notes.filePath = demoFile(QStringLiteral("notes.json"));
        ctx.notes.storage = std::make_shared<MemoryStoreFile>(
            ctx.notes.filePath, NotesStore::encode(NotesStore::sampleNotes(now)), now);
        return ctx;
    }
    QDir().mkpath(AppPaths::dataDir());
    ctx.tasks.filePath = AppPaths::dataDir() + QStringLiteral("/tasks.json");
    ctx.notes.filePath = AppPaths::dataDir() + QStringLiteral("/notes.json");
    ctx.notes.legacyPath = AppPaths::dataDir() + QStringLiteral("/notes.md");
    auto log = [](const QString &line) { DebugLog::write(line); };
    // The server's module (its client libraries are large) is loaded once the notch has painted.
    ctx.calendarServer = [this, log] {
        auto server = std::make_unique<DeferredCalendarBackend>([log] { return loadCalendarServer(log); });
        m_calendarServer = server.get();
        if (m_firstPainted)
            server->load();
        return server;
    };
    DefaultsStore &defaults = m_app->defaults;
    ctx.calendarFolder = [&defaults, log](const QString &folder) {
        FolderCalendarBackend::Options o;
        o.folder = folder;
        o.ownAddresses = defaults.stringList(CalendarSources::kOwnAddressesKey).value_or(QStringList());
        o.taskList = defaults.stringValue(CalendarSources::kTaskListKey);
        o.log = log;
        return std::make_unique<FolderCalendarBackend>(std::move(o));
    };
    return ctx;
}

ShelfContext AppDelegate::shelfContext() const
{
    ShelfContext ctx {.app = *m_app};
    ShelfStore::Options &o = ctx.store;
    o.filePath
        = m_options.demo ? demoFile(QStringLiteral("shelf.json")) : AppPaths::dataDir() + QStringLiteral("/shelf.json");
    // A demo's shelf is kept in memory.
    if (m_options.demo)
        o.file = std::make_shared<MemoryShelfFile>(o.filePath);
    o.downloadsDir = AppPaths::downloadsDir();
    o.convertedDir = AppPaths::dataDir() + QStringLiteral("/Converted");
    o.heif = m_heif.get();
    Clipboard &clipboard = *m_backends.clipboard;
    ctx.writeClipboard = [&clipboard](const QList<QUrl> &files) { clipboard.setFiles(files); };
    ctx.makeFolderWatch = [](QObject *parent) -> FolderWatch * { return new InotifyFolderWatch(parent); };
    ctx.watchDownloads = !m_options.demo;
    ctx.watchScreenshots = !m_options.demo;
    ctx.screenshotFolder = m_options.screenshotDir;
    ctx.screenshotCatalogs = CatalogLocations::fromEnvironment();
    if (m_options.demo) {
        // The copy is named as the real one would be and never written.
        o.convertedDir.clear();
        o.convert = [heif = o.heif](const QString &source, ImageConversion conversion,
                        const QStringList &folders) -> std::variant<QString, ImageConverter::Failure> {
            if (!ImageConverter::pixelSize(heif, source))
                return ImageConverter::Failure::unreadable;
            if (folders.isEmpty())
                return ImageConverter::Failure::unwritable;
            const QString path = QDir(folders.first()).filePath(ImageConverter::outputName(source, conversion));
            DebugLog::write(QStringLiteral("demo: would convert %1 into %2").arg(source, path));
            return path;
        };
    }
    return ctx;
}

InsightsContext AppDelegate::insightsContext() const
{
    Clock &clock = m_app->clock;
    // A demo shows a day, distances and recaps of its own: the desktop is not followed and
    // nothing is read or saved.
    std::unique_ptr<ScreenTime> screenTime;
    std::unique_ptr<Mileage> mileage;
    if (m_options.demo) {
        screenTime = std::make_unique<DemoScreenTime>(clock);
        mileage = std::make_unique<DemoMileage>(clock);
    } else {
        screenTime = std::make_unique<ScreenTimeTracker>(ScreenTimeTracker::Sources {
            clock, *m_backends.front, *m_backends.idle, *m_backends.display, ScreenTimeTracker::defaultDirectory()});
        mileage = std::make_unique<CursorMileage>(clock, *m_backends.screens, CursorMileage::defaultPath());
    }
    return {
        .app = *m_app,
        .screenTime = std::move(screenTime),
        .mileage = std::move(mileage),
        .pointer = *m_backends.pointer,
        .usage = *m_agents.usage,
        .recapSources = m_options.demo ? WrappedSources::Make(WrappedSources::demo) : WrappedSources::app,
        .saveCard = m_saveCard,
        .openSettings = [] { ShellActions::run(ShellActions::shared().showSettings); },
    };
}

SettingsContext AppDelegate::settingsContext()
{
    SettingsContext ctx {.app = *m_app,
        .network = *m_network,
        .shortcuts = *m_shortcuts,
        .toggles = *m_desktopTools.toggles,
        .hooks = *m_backends.agentHooks};
    ctx.checkForUpdates = updateCheck();
    // A demo never asks the feed by itself.
    ctx.checkOnSchedule = ctx.checkForUpdates && !m_options.demo;
    ctx.updateFeed = m_options.updateFeed;
    ctx.emailSupport = [] { ShellActions::run(ShellActions::shared().emailSupport); };
    ctx.openWrapped = [] { ShellActions::run(ShellActions::shared().showWrapped); };
    TodayArea &today = m_today;
    ctx.calendarFolder = [&today] { return today.sources->folder(); };
    ctx.chooseCalendarFolder = [&today] { today.chooseFolder(); };
    ctx.useCalendarServer = [&today] { today.sources->useFolder(QString()); };
    return ctx;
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
    m.screenTime = m_insights.screenTime.get();
    m.mileage = m_insights.mileage.get();
    m.launcher = m_desktopTools.launcher.get();
    m.toggles = m_desktopTools.toggles.get();
    Mileage &mileage = *m_insights.mileage;
    // The figures are read here, on the GUI thread; the card is drawn and written on a worker.
    m.saveMileageCard = [&mileage, &clock = app.clock, save = m_saveCard](double meters) -> DashboardModels::CardWrite {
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
    ShellActions &actions = ShellActions::shared();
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
    // The card hook logs the file it wrote; a demo only says where it would be.
    CardFiles::Saver hookSave = m_saveCard;
    if (m_options.demo)
        hookSave = [save = m_saveCard](const QByteArray &png, const QString &base) {
            (void)save(png, base);
            return std::optional<QString>();
        };
    std::vector<StartupHooks::Action> toolHooks = ToolHooks::schedule(m_options,
        {
            .overlay = *m_overlay,
            .pomodoro = *m_focus.pomodoro,
            .shelf = *m_shelf.store,
            .devServers = *m_monitors.devServers,
            .calendar = *m_today.calendar,
            .reminders = *m_today.reminders,
            .mileage = *m_insights.mileage,
            .wrappedSources = m_insights.sources,
            .saveCard = hookSave,
            .wrappedWindow = m_insights.window,
            .share = m_insights.share,
            .camera = m_camera,
        });
    StartupHooks::schedule(*m_overlay, m_app->clock, m_options, std::move(toolHooks));
}

std::function<void()> AppDelegate::updateCheck()
{
    // Builds that update through a package manager check nothing, and the menu item stays grey.
    if (!Updater::canCheckForUpdates())
        return {};
    if (!m_options.demo)
        return [this] {
            if (m_settingsArea.updates)
                m_settingsArea.updates->check(true);
        };
    // The feed is never asked; the answer is the one an up-to-date build gets.
    return [this] {
        DebugLog::write(QStringLiteral("demo: would check for updates"));
        if (m_settingsArea.alerts)
            m_settingsArea.alerts->showMessage(QStringLiteral("You're up to date"),
                QStringLiteral("Velmora %1 is the latest version.").arg(Updater::versionString()));
    };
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
