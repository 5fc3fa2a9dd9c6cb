/*
 * Builds the set of back-ends the app runs on under Linux. Control starts in forDesktop, which
 * moves old data and then constructs LinuxBackends: the base class makes the parts that read the
 * desktop, the derived members make those that act on it, and the inputs come last because they
 * refer to the settings store. Three things are left for later calls: prepareDataFolder,
 * afterFirstFrame and makeToggles. The bus and the clock are held by reference throughout, and the
 * settings, screen time and pointer distance share one quitSaves, so construction order and
 * lifetime matter more here than any single call.
 */
#include "app/ui/desktop_backends.h"

#include "agents/claude_hooks.h"
#include "app/launch_options.h"
#include "app/legacy_migration.h"
#include "core/debug_log.h"
#include "core/wrapped_history.h"
#include "insights/card_canvas.h"
#include "insights/cursor_mileage.h"
#include "insights/screen_time_tracker.h"
#include "platform/activity/x11_activity.h"
#include "platform/appearance/portal_color_scheme.h"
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
#include "platform/files/read_only_store_file.h"
#include "platform/hotkeys/x11_global_keys.h"
#include "platform/image/libheif_decoder.h"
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
#include "today/notes_store.h"
#include "today/task_store.h"
#include "tools/menu_bar_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

namespace {

// A plain function rather than a lambda, so its address can serve as the log callback of several
// back-ends and as the slot of a signal, with no object that has to stay alive.
void writeLog(const QString &line)
{
    DebugLog::write(line);
}

// The app's hook files, where the launch options move them.
ClaudeHookFiles hookFilesFor(const LaunchOptions &options)
{
    ClaudeHookFiles files = ClaudeHookFiles::standard();
    // Each path falls back on its own: with only claudeEvents given, events takes that path and
    // settings keeps the standard one.
    files.settings = options.claudeSettings.value_or(files.settings);
    files.events = options.claudeEvents.value_or(files.events);
    return files;
}

// Runs inside the base constructor's initialiser list, so `quit` must already be built; quitSaves
// is declared ahead of defaults for that reason.
std::unique_ptr<DefaultsStore> settingsStore(bool onlyRead, QuitSaves &quit, Clock &clock)
{
    const QString path = JsonFileDefaultsStore::defaultPath();
    std::shared_ptr<StoreFile> file;
    // Only the file object differs between the two modes. Both use the same path and sit behind
    // StoreFile, so a read-only run starts from the same settings as a normal one.
    if (onlyRead)
        file = std::make_shared<ReadOnlyStoreFile>(path, JsonFileDefaultsStore::kFile);
    else
        file = std::make_shared<DiskStoreFile>(path, JsonFileDefaultsStore::kFile);
    auto settings
        = std::make_unique<JsonFileDefaultsStore>(std::move(file), quit, JsonFileDefaultsStore::Options {clock});
    // A load warning does not stop the start: it is logged and the store is returned all the same.
    if (!settings->loadWarning().isEmpty())
        DebugLog::write(settings->loadWarning());
    return settings;
}

} // namespace

// Members are built in the order the header declares them, whatever order this list has. As the
// base of each set, all of this exists before a derived member is made and is destroyed after the
// last of them.
DesktopBackends::DesktopBackends(Settings settings, const LaunchOptions &options, SessionBus &bus, Clock &clock)
    : defaults(settingsStore(settings == Settings::onlyRead, quitSaves, clock))
    , colorScheme(std::make_unique<PortalColorScheme>(bus))
    , sound(std::make_unique<CanberraSoundPlayer>(CanberraSoundPlayer::Sink(), &writeLog))
    , power(std::make_unique<SystemPowerSource>(clock))
    , counters(std::make_unique<ProcfsSystemCounters>())
    , processes(std::make_unique<ProcfsProcessTable>())
    , agentEvents(std::make_unique<LinuxFileWatch>())
    , heif(std::make_unique<LibheifDecoder>())
    , hookFiles(hookFilesFor(options))
    , m_bus(bus)
{ }

// Defaulted here because the header only forward-declares most back-end types; destroying the
// owned members needs the complete ones.
DesktopBackends::~DesktopBackends() = default;

QHash<QuickToggle, ToggleBackend *> DesktopBackends::desktopToggles(Clock &clock)
{
    // A virtual call that reaches the derived set's members, so this may run only once that set is
    // fully constructed, not from the base constructor.
    const Actors acts = actors();
    Clipboard &board = acts.clipboard;
    // The lambda captures `board`, a reference to the clipboard itself, not to the local `acts`.
    // It therefore stays valid after this function returns, for as long as the set lives.
    const DesktopToggleBackends t
        = DesktopToggleBackends::create(acts.session, m_bus, *colorScheme, clock, [&board](const QString &file) {
              const QImage image(file);
              // QImage is null when the file is missing or cannot be decoded. Returning false
              // before setImage leaves the clipboard's content as it was.
              if (image.isNull())
                  return false;
              board.setImage(image);
              return true;
          });
    // The pairs are written by hand: a toggle added to DesktopToggleBackends reaches the caller
    // only once it has an entry here too.
    return QHash<QuickToggle, ToggleBackend *> {{QuickToggle::darkMode, t.darkMode},
        {QuickToggle::keepAwake, t.keepAwake}, {QuickToggle::mute, t.mute}, {QuickToggle::screenshot, t.screenshot},
        {QuickToggle::screenshotToFile, t.screenshotToFile}, {QuickToggle::sleepDisplay, t.sleepDisplay},
        {QuickToggle::lockScreen, t.lockScreen}, {QuickToggle::hideDesktopIcons, t.hideDesktopIcons},
        {QuickToggle::showHiddenFiles, t.showHiddenFiles}, {QuickToggle::dockAutohide, t.dockAutohide},
        {QuickToggle::ejectDisks, t.ejectDisks}, {QuickToggle::emptyTrash, t.emptyTrash}};
}

AfterFirstFrame::AfterFirstFrame(SessionBus &bus, NotifierItemMaker makeItem)
    : keys(std::make_unique<X11GlobalKeys>())
    , pointer(std::make_unique<X11PointerMotion>())
    , tray(std::make_unique<StatusNotifierPresence>(bus))
    , notifierItem(std::move(makeItem))
{ }

AfterFirstFrame::~AfterFirstFrame() = default;

namespace {

// The desktop's: screen time follows the window in front (which hears from the root's event
// watcher), idle time and the display's power, and the pointer's distance is measured against the
// screens' sizes; both are kept on disk.
class DesktopAfterFirstFrame final : public AfterFirstFrame
{
public:
    // The base is built first, so `*tray` is ready for m_trayIcons. The day file is asked for with
    // the clock's time at this moment.
    DesktopAfterFirstFrame(SessionBus &bus, QuitSaves &quit, Clock &clock, X11EventWatcher &watcher)
        : AfterFirstFrame(bus, StatusNotifierIcon::forApp(bus))
        , m_trayIcons(*tray)
        , m_front(QCoreApplication::applicationName().toLower(), clock)
        , m_screenTime(ScreenTimeTracker::dayFileOnDisk(ScreenTimeTracker::defaultDirectory(), clock.now()), quit,
              ScreenTimeTracker::Options {clock, m_front, m_idle, m_display})
        , m_mileage(std::make_shared<DiskStoreFile>(CursorMileage::defaultPath(), CursorMileage::kFile), quit,
              CursorMileage::Options {clock, m_screens})
    {
        // m_front is the receiver, so the connection ends by itself when this object goes, even if
        // the watcher lives on.
        QObject::connect(&watcher, &X11EventWatcher::activeWindowChanged, &m_front, &X11FrontAppSource::refresh);
    }

    // These are references into this object, valid only while it is kept.
    Followed followed() override { return {m_trayIcons, m_screenTime, m_mileage}; }

private:
    TrayMenuBarSource m_trayIcons;
    // The four sources stand above the two trackers that are handed them. Members are built top
    // down and destroyed bottom up, so a source moved below its tracker would be passed on before
    // it exists.
    X11FrontAppSource m_front;
    X11IdleSource m_idle;
    X11DisplayPower m_display;
    X11ScreenSizes m_screens;
    ScreenTimeTracker m_screenTime;
    CursorMileage m_mileage;
};

// The stores' files in the app folder, the user's Downloads, the calendars and the folders the
// shelf follows.
DesktopBackends::Inputs desktopInputs(SessionBus &bus, DefaultsStore &defaults)
{
    const QString data = AppPaths::dataDir();
    // Designated initialisers must follow the order of the fields in Inputs. The lambdas run later
    // than this function, so the bus and the settings store they capture must outlive the result.
    return {
        .historyFile = std::make_shared<DiskStoreFile>(WrappedHistory::defaultPath(), WrappedHistory::kFile),
        .tasksFile = std::make_shared<DiskStoreFile>(data + QStringLiteral("/tasks.json"), TaskStore::kFile),
        .notesFile = std::make_shared<DiskStoreFile>(data + QStringLiteral("/notes.json"), NotesStore::kFile),
        .notesLegacyPath = data + QStringLiteral("/notes.md"),
        .shelfFile = std::make_shared<DiskStoreFile>(data + QStringLiteral("/shelf.json"), ShelfStore::kFile),
        .downloadsDir = AppPaths::downloadsDir(),
        .convertedDir = data + QStringLiteral("/Converted"),
        // The server's module (its client libraries are large) is loaded once the notch has
        // painted; it reads through the session bus, and again once a bus is back.
        .calendarServer =
            [&bus] {
                auto server = std::make_unique<DeferredCalendarBackend>([] { return loadCalendarServer(&writeLog); });
                // The server is the receiver, so the link ends with it. Returning moves the
                // unique_ptr and not the object, so a connection made here still holds for the
                // caller.
                QObject::connect(&bus, &SessionBus::back, server.get(), &CalendarBackend::reconnect);
                return server;
            },
        .calendarFolder =
            [&defaults](const QString &folder) {
                FolderCalendarBackend::Options o;
                o.folder = folder;
                // Read at each call: a back-end made after the setting changed gets the new
                // addresses. A missing key gives an empty list.
                o.ownAddresses = defaults.stringList(CalendarSources::kOwnAddressesKey).value_or(QStringList());
                o.taskList = defaults.stringValue(CalendarSources::kTaskListKey);
                o.log = &writeLog;
                return std::make_unique<FolderCalendarBackend>(std::move(o));
            },
        .folderWatch = [](QObject *parent) -> FolderWatch * { return new InotifyFolderWatch(parent); },
        .ownPid = QCoreApplication::applicationPid(),
        .readsAgentAlerts = true,
        .announcesRecaps = true,
        .checksUpdatesOnSchedule = true,
        .recapSources = WrappedSources::app,
        // No samples: the desktop's own data.
        .sampleDay = {},
        .convert = {},
        .stockShelf = {},
        .calcSamples = {},
        .startFocusBlock = {},
    };
}

// The desktop's own back-ends, each made once, after the readers, in the order of its members.
class LinuxBackends final : public DesktopBackends
{
public:
    // `migration` has run once: the former data folder moved before the settings were read.
    LinuxBackends(LegacyMigration migration, const LaunchOptions &options, SessionBus &bus, Clock &clock);

    Actors actors() override
    {
        // Filled by position, so the order must match the fields of Actors.
        return {m_loginItem, m_opener, m_clipboard, m_agentHooks, m_notifier, m_session, m_listeners, m_signaller,
            m_launcher, m_players};
    }
    const Inputs &inputs() const override { return m_inputs; }

    void prepareDataFolder() override
    {
        m_migration.run();
        // mkpath makes missing parents as well and does nothing where the folder already exists,
        // so it can run at each launch.
        QDir().mkpath(AppPaths::dataDir());
    }
    std::unique_ptr<AfterFirstFrame> afterFirstFrame(X11EventWatcher &watcher) override
    {
        // Passes on the set's own quitSaves, so screen time and pointer distance join the same
        // saves at quit as the settings.
        return std::make_unique<DesktopAfterFirstFrame>(m_bus, quitSaves, m_clock, watcher);
    }
    QHash<QuickToggle, ToggleBackend *> makeToggles() override { return desktopToggles(m_clock); }
    std::unique_ptr<AIUsageModel> makeUsage(AIUsageModel::Dependencies deps) const override
    {
        return std::make_unique<AIUsageModel>(std::move(deps));
    }
    void checkForUpdates(UpdateNotice &updates, UpdateAlerts &) override { updates.check(true); }
    std::optional<QString> saveCard(const QByteArray &png, const QString &base) const override
    {
        // Uses no member of the set, so calls from different threads share no state through this
        // object.
        return CardFiles::saveNew(png, AppPaths::downloadsDir(), base);
    }
    std::optional<QString> hookSaveCard(const QByteArray &png, const QString &base) const override
    {
        // Takes the same path as a card the user saves, so both land in Downloads under the same
        // naming.
        return saveCard(png, base);
    }

private:
    Clock &m_clock;
    // One migration per launch, so the launch that creates the app folder is remembered.
    LegacyMigration m_migration;
    XdgAutostartLoginItem m_loginItem;
    LinuxDesktopOpener m_opener;
    SystemClipboard m_clipboard;
    ClaudeSettingsHooks m_agentHooks;
    FreedesktopNotifier m_notifier;
    // Takes the sleep delay as it is made.
    LogindSession m_session;
    ProcfsListenerTable m_listeners;
    PidfdSignaller m_signaller;
    LinuxLauncherSource m_launcher;
    MprisPlayerBus m_players;
    // Declared last, so it is destroyed first, while the settings store its calendarFolder refers
    // to, a member of the base, still exists.
    const Inputs m_inputs;
};

// The desktop entry's id, which is also its Icon=: a notification server shows the app's icon and
// applies the user's settings for the app.
FreedesktopNotifier::Sender appSender()
{
    const QString id = QStringLiteral("com.halvardon.Velmora");
    return {AppPaths::iconForDesktop(id), id};
}

// `hookFiles` and `*defaults` belong to the base, which is complete by now, so the members below
// can be built from them.
LinuxBackends::LinuxBackends(LegacyMigration migration, const LaunchOptions &options, SessionBus &bus, Clock &clock)
    : DesktopBackends(Settings::readAndWritten, options, bus, clock)
    , m_clock(clock)
    , m_migration(std::move(migration))
    , m_opener(bus)
    , m_agentHooks(hookFiles)
    , m_notifier(bus, appSender())
    , m_launcher(clock)
    , m_players(bus)
    , m_inputs(desktopInputs(bus, *defaults))
{
    // An entry from an older run may start a binary that is gone (a cleaned build folder).
    const Result<bool> retargeted = m_loginItem.retargetIfStale();
    // There are three outcomes: an error is logged, true means the entry was rewritten and is
    // logged, and false means nothing had to change and stays silent. `!retargeted` tests for the
    // error, `*retargeted` reads the bool.
    if (!retargeted)
        DebugLog::write(QStringLiteral("settings: launch at login entry not updated: ") + retargeted.error());
    else if (*retargeted)
        DebugLog::write(QStringLiteral("settings: launch at login entry pointed at this binary"));
    QObject::connect(&m_opener, &DesktopOpener::failed, &writeLog);
    m_players.setLog(&writeLog);
}

} // namespace

Owned<DesktopBackends> DesktopBackends::forDesktop(const LaunchOptions &options, SessionBus &bus, Clock &clock)
{
    // The former data folder moves before any store reads the app folder.
    LegacyMigration migration(AppPaths::legacyDataDir(), AppPaths::dataDir(), clock);
    // Has to run here and not in LinuxBackends: its base constructor already loads the settings,
    // before a migration held as a member could do anything.
    migration.run();
    // The same migration object moves into the set, so the second run in prepareDataFolder
    // continues from what this one recorded.
    return std::make_unique<LinuxBackends>(std::move(migration), options, bus, clock);
}
