#include "app/ui/desktop_backends.h"

#include "agents/claude_hooks.h"
#include "app/launch_options.h"
#include "app/legacy_migration.h"
#include "core/debug_log.h"
#include "core/wrapped_history.h"
#include "insights/cursor_mileage.h"
#include "insights/screen_time_tracker.h"
#include "platform/activity/x11_activity.h"
#include "platform/appearance/portal_color_scheme.h"
#include "platform/autostart/login_item.h"
#include "platform/autostart/xdg_autostart_login_item.h"
#include "platform/calendar/calendar_server_module.h"
#include "platform/calendar/folder_calendar_backend.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/clock/clock.h"
#include "platform/dbus/session_bus.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/desktop/linux_desktop_opener.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/inotify_folder_watch.h"
#include "platform/files/linux_file_watch.h"
#include "platform/files/quit_saves.h"
#include "platform/files/read_only_store_file.h"
#include "platform/files/store_file.h"
#include "platform/hotkeys/x11_global_keys.h"
#include "platform/launcher/linux_launcher_source.h"
#include "platform/mpris/mpris_player_bus.h"
#include "platform/notifier/freedesktop_notifier.h"
#include "platform/paths/app_paths.h"
#include "platform/pointer/x11_pointer.h"
#include "platform/power/system_power_source.h"
#include "platform/procfs/pidfd_signaller.h"
#include "platform/procfs/procfs_listener_table.h"
#include "platform/procfs/procfs_process_table.h"
#include "platform/procfs/procfs_system_counters.h"
#include "platform/session/logind_session.h"
#include "platform/sound/canberra_sound_player.h"
#include "platform/toggles/desktop_toggle_backends.h"
#include "platform/toggles/toggle_backend.h"
#include "platform/tray/status_notifier_icon.h"
#include "platform/tray/status_notifier_presence.h"
#include "platform/x11/x11_event_watcher.h"
#include "settings/update_notice.h"
#include "tools/menu_bar_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

DesktopBackends::DesktopBackends(DesktopReaders reads, DesktopActors acts)
    : DesktopReaders(std::move(reads))
    , DesktopActors(std::move(acts))
{ }
DesktopBackends::DesktopBackends(DesktopBackends &&) noexcept = default;
DesktopBackends &DesktopBackends::operator=(DesktopBackends &&) noexcept = default;

DesktopBackends::~DesktopBackends() = default;

AfterFirstFrame::AfterFirstFrame(SessionBus &bus, NotifierItemMaker makeItem)
    : keys(std::make_unique<X11GlobalKeys>())
    , pointer(std::make_unique<X11PointerMotion>())
    , tray(std::make_unique<StatusNotifierPresence>(bus))
    , notifierItem(std::move(makeItem))
{ }

AfterFirstFrame::~AfterFirstFrame() = default;

ClaudeHookFiles DesktopBackends::hookFilesFor(const LaunchOptions &options)
{
    ClaudeHookFiles files = ClaudeHookFiles::standard();
    files.settings = options.claudeSettings.value_or(files.settings);
    files.events = options.claudeEvents.value_or(files.events);
    return files;
}

namespace {

void writeLog(const QString &line)
{
    DebugLog::write(line);
}

DesktopBackends::TodayFiles appFolderFiles()
{
    QDir().mkpath(AppPaths::dataDir());
    DesktopBackends::TodayFiles f;
    f.tasks = std::make_shared<DiskStoreFile>(AppPaths::dataDir() + QStringLiteral("/tasks.json"), TaskStore::kFile);
    f.notes = std::make_shared<DiskStoreFile>(AppPaths::dataDir() + QStringLiteral("/notes.json"), NotesStore::kFile);
    f.notesLegacyPath = AppPaths::dataDir() + QStringLiteral("/notes.md");
    return f;
}

// The desktop's: screen time follows the window in front (which hears from the root's event
// watcher), idle time and the display's power, and the pointer's distance is measured against the
// screens' sizes; both are kept on disk.
class DesktopAfterFirstFrame final : public AfterFirstFrame
{
public:
    DesktopAfterFirstFrame(SessionBus &bus, QuitSaves &quit, Clock &clock, X11EventWatcher &watcher)
        : AfterFirstFrame(bus,
            [&bus](const QIcon &icon, const QString &toolTip, QMenu *menu, QObject *parent) {
                return new StatusNotifierIcon(bus, icon, toolTip, menu, parent);
            })
        , m_trayIcons(*tray)
        , m_front(QCoreApplication::applicationName().toLower())
        , m_screenTime(ScreenTimeTracker::dayFileOnDisk(ScreenTimeTracker::defaultDirectory(), clock.now()), quit,
              ScreenTimeTracker::Options {clock, m_front, m_idle, m_display})
        , m_mileage(std::make_shared<DiskStoreFile>(CursorMileage::defaultPath(), CursorMileage::kFile), quit,
              CursorMileage::Options {clock, m_screens})
    {
        QObject::connect(&watcher, &X11EventWatcher::activeWindowChanged, &m_front, &X11FrontAppSource::refresh);
    }

    MenuBarSource &trayIcons() override { return m_trayIcons; }
    ScreenTime &screenTime() override { return m_screenTime; }
    Mileage &mileage() override { return m_mileage; }

private:
    TrayMenuBarSource m_trayIcons;
    X11FrontAppSource m_front;
    X11IdleSource m_idle;
    X11DisplayPower m_display;
    X11ScreenSizes m_screens;
    ScreenTimeTracker m_screenTime;
    CursorMileage m_mileage;
};

} // namespace

DesktopBackends DesktopBackends::forDesktop(const LaunchOptions &options, SessionBus &bus, Clock &clock)
{
    const auto migrate = [&clock] {
        // One migration per launch, so the launch that creates the app folder is remembered.
        static LegacyMigration migration(AppPaths::legacyDataDir(), AppPaths::dataDir(), clock);
        migration.run();
    };
    // The former data folder moves before any store reads the app folder.
    migrate();
    DesktopReaders reads = readers(false, bus, clock);
    const ClaudeHookFiles hookFiles = hookFilesFor(options);
    auto loginItem = std::make_unique<XdgAutostartLoginItem>();
    // An entry from an older run may start a binary that is gone (a cleaned build folder).
    const Result<bool> retargeted = loginItem->retargetIfStale();
    if (!retargeted)
        DebugLog::write(QStringLiteral("settings: launch at login entry not updated: ") + retargeted.error());
    else if (*retargeted)
        DebugLog::write(QStringLiteral("settings: launch at login entry pointed at this binary"));
    auto opener = std::make_unique<LinuxDesktopOpener>(bus);
    QObject::connect(opener.get(), &DesktopOpener::failed, &writeLog);
    auto players = std::make_unique<MprisPlayerBus>(bus);
    players->setLog(&writeLog);
    const QString appId = QStringLiteral("com.halvardon.Velmora");
    DesktopBackends b(std::move(reads),
        DesktopActors {
            .loginItem = std::move(loginItem),
            .opener = std::move(opener),
            .clipboard = std::make_unique<SystemClipboard>(),
            .agentHooks = std::make_unique<ClaudeSettingsHooks>(hookFiles),
            // The desktop entry's id, which is also its Icon=: a notification server shows the
            // app's icon and applies the user's settings for the app.
            .notifier = std::make_unique<FreedesktopNotifier>(
                bus, FreedesktopNotifier::Sender {AppPaths::iconForDesktop(appId), appId}),
            // Made here, not with the others: it takes the sleep delay as it is made.
            .session = std::make_unique<LogindSession>(),
            .listeners = std::make_unique<ProcfsListenerTable>(),
            .signaller = std::make_unique<PidfdSignaller>(),
            .launcher = std::make_unique<LinuxLauncherSource>(),
            .players = std::move(players),
        });
    b.migrateLegacyData = migrate;
    b.hookFiles = hookFiles;
    b.makeUsage = [](AIUsageModel::Dependencies deps) { return std::make_unique<AIUsageModel>(std::move(deps)); };
    b.makeAfterFirstFrame = [&quit = *b.quitSaves, &bus, &clock](X11EventWatcher &watcher) {
        return std::make_unique<DesktopAfterFirstFrame>(bus, quit, clock, watcher);
    };
    b.makeToggles = [&bus](const ToggleInputs &in) { return desktopToggles(in, bus); };

    b.ownPid = QCoreApplication::applicationPid();
    b.historyFile = std::make_shared<DiskStoreFile>(WrappedHistory::defaultPath(), WrappedHistory::kFile);
    b.todayFiles = [](const QDateTime &) { return appFolderFiles(); };
    // The server's module (its client libraries are large) is loaded once the notch has painted;
    // it reads through the session bus, and again once a bus is back.
    b.makeCalendarServer = [&bus] {
        auto server = std::make_unique<DeferredCalendarBackend>([] { return loadCalendarServer(&writeLog); });
        QObject::connect(&bus, &SessionBus::back, server.get(), &CalendarBackend::reconnect);
        return server;
    };
    b.calendarFolder = [&defaults = *b.defaults](const QString &folder) {
        FolderCalendarBackend::Options o;
        o.folder = folder;
        o.ownAddresses = defaults.stringList(CalendarSources::kOwnAddressesKey).value_or(QStringList());
        o.taskList = defaults.stringValue(CalendarSources::kTaskListKey);
        o.log = &writeLog;
        return std::make_unique<FolderCalendarBackend>(std::move(o));
    };
    b.folderWatch = [](QObject *parent) -> FolderWatch * { return new InotifyFolderWatch(parent); };
    b.shelfFiles = [](HeifDecoder *) {
        return ShelfFiles {
            .file
            = std::make_shared<DiskStoreFile>(AppPaths::dataDir() + QStringLiteral("/shelf.json"), ShelfStore::kFile),
            .downloadsDir = AppPaths::downloadsDir(),
            .convertedDir = AppPaths::dataDir() + QStringLiteral("/Converted"),
            .convert = {},
        };
    };
    b.saveCard = b.hookSaveCard = CardFiles::into([] { return AppPaths::downloadsDir(); });
    b.checkForUpdates = [](UpdateNotice &updates, UpdateAlerts &) { updates.check(true); };
    return b;
}

DesktopReaders DesktopBackends::readers(bool settingsReadOnly, SessionBus &bus, Clock &clock)
{
    auto quitSaves = std::make_unique<QuitSaves>();
    const QString settingsPath = JsonFileDefaultsStore::defaultPath();
    std::shared_ptr<StoreFile> settingsFile;
    if (settingsReadOnly)
        settingsFile = std::make_shared<ReadOnlyStoreFile>(settingsPath, JsonFileDefaultsStore::kFile);
    else
        settingsFile = std::make_shared<DiskStoreFile>(settingsPath, JsonFileDefaultsStore::kFile);
    auto settings = std::make_unique<JsonFileDefaultsStore>(
        std::move(settingsFile), *quitSaves, JsonFileDefaultsStore::Options {clock});
    if (!settings->loadWarning().isEmpty())
        DebugLog::write(settings->loadWarning());
    return DesktopReaders {
        .quitSaves = std::move(quitSaves),
        .defaults = std::move(settings),
        .colorScheme = std::make_unique<PortalColorScheme>(bus),
        .sound = std::make_unique<CanberraSoundPlayer>(CanberraSoundPlayer::Sink(), &writeLog),
        .power = std::make_unique<SystemPowerSource>(clock),
        .counters = std::make_unique<ProcfsSystemCounters>(),
        .processes = std::make_unique<ProcfsProcessTable>(),
        .agentEvents = std::make_unique<LinuxFileWatch>(),
    };
}

QHash<QuickToggle, ToggleBackend *> DesktopBackends::desktopToggles(const ToggleInputs &in, SessionBus &bus)
{
    Clipboard &clipboard = in.clipboard;
    const DesktopToggleBackends t
        = DesktopToggleBackends::create(in.session, bus, in.colorScheme, [&clipboard](const QString &file) {
              const QImage image(file);
              if (image.isNull())
                  return false;
              clipboard.setImage(image);
              return true;
          });
    return QHash<QuickToggle, ToggleBackend *> {{QuickToggle::darkMode, t.darkMode},
        {QuickToggle::keepAwake, t.keepAwake}, {QuickToggle::mute, t.mute}, {QuickToggle::screenshot, t.screenshot},
        {QuickToggle::screenshotToFile, t.screenshotToFile}, {QuickToggle::sleepDisplay, t.sleepDisplay},
        {QuickToggle::lockScreen, t.lockScreen}, {QuickToggle::hideDesktopIcons, t.hideDesktopIcons},
        {QuickToggle::showHiddenFiles, t.showHiddenFiles}, {QuickToggle::dockAutohide, t.dockAutohide},
        {QuickToggle::ejectDisks, t.ejectDisks}, {QuickToggle::emptyTrash, t.emptyTrash}};
}
