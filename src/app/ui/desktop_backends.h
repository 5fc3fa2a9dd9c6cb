#pragma once

#include "agents/ai_usage_model.h"
#include "agents/claude_hooks.h"
#include "calc/calc_history.h"
#include "core/owned.h"
#include "core/quick_toggle.h"
#include "insights/card_canvas.h"
#include "insights/wrapped_sources.h"
#include "shelf/shelf_store.h"
#include "today/calendar_sources.h"
#include "today/notes_store.h"
#include "today/preset_calendar.h"
#include "today/task_store.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class AgentHooks;
class Clock;
class DeferredCalendarBackend;
class HeifDecoder;
class Mileage;
class PomodoroModel;
class ScreenTime;
class UpdateAlerts;
class UpdateNotice;
class QuitSaves;
class StoreFile;
struct LaunchOptions;
class Clipboard;
class ColorScheme;
class DefaultsStore;
class DesktopOpener;
class FileWatch;
class FolderWatch;
class GlobalKeys;
class LauncherSource;
class ListenerTable;
class MenuBarSource;
class LoginItem;
class LoginSession;
class MediaPlayerBus;
class PointerMotion;
class PowerSource;
class ProcessSignaller;
class ProcessTable;
class SessionBus;
class SoundPlayer;
class SystemCounters;
class ToggleBackend;
class TrayIcon;
class TrayPresence;
class QIcon;
class QMenu;
class UserNotifier;
class X11EventWatcher;

// What the app reads and acts on once the notch's first frame is on the screen, made then (none
// of it shows in that frame) and kept by the root for the run: the global keys and the pointer each
// open their own X connection, the tray presence's bus subscriptions each wait for the bus, and
// screen time's sources open their own X connections too. Each is made once, in the order below,
// by the set that decides its kind (the desktop's own, or a demo's).
class AfterFirstFrame
{
public:
    using NotifierItemMaker = std::function<TrayIcon *(const QIcon &, const QString &, QMenu *, QObject *)>;

    virtual ~AfterFirstFrame();
    AfterFirstFrame(const AfterFirstFrame &) = delete;
    AfterFirstFrame &operator=(const AfterFirstFrame &) = delete;

    // Alike for the desktop and a demo.
    const Owned<GlobalKeys> keys;
    const Owned<PointerMotion> pointer;
    const Owned<TrayPresence> tray;
    // Makes the app's own item for the tray's status-notifier host (TrayLook::notifierItem);
    // empty: none.
    const NotifierItemMaker notifierItem;

    // The other applications' tray icons the tray-icons page lists, over the tray presence.
    [[nodiscard]] virtual MenuBarSource &trayIcons() = 0;
    // Screen time and the pointer's distance: the desktop's, followed and kept, or a demo's.
    [[nodiscard]] virtual ScreenTime &screenTime() = 0;
    [[nodiscard]] virtual Mileage &mileage() = 0;

protected:
    AfterFirstFrame(SessionBus &bus, NotifierItemMaker makeItem);
};

// What the quick toggles' back-ends read and act through.
struct ToggleInputs
{
    LoginSession &session;
    ColorScheme &colorScheme;
    Clipboard &clipboard;
};

// What the app reads the desktop through, made alike for the desktop and a demo
// (DesktopBackends::readers). Every one is there: the root uses them without asking.
struct DesktopReaders
{
    // The stores the app's quit waits on: no store is made without it, each joins it as it is
    // made over the files chosen here.
    Owned<QuitSaves> quitSaves;
    Owned<DefaultsStore> defaults;
    Owned<ColorScheme> colorScheme;
    Owned<SoundPlayer> sound;
    Owned<PowerSource> power;
    Owned<SystemCounters> counters;
    Owned<ProcessTable> processes;
    Owned<FileWatch> agentEvents;
};

// What the app acts on the desktop through: the desktop's own, or a demo's that changes nothing
// outside the app. Every one is there: the root uses them without asking.
struct DesktopActors
{
    Owned<LoginItem> loginItem;
    Owned<DesktopOpener> opener;
    Owned<Clipboard> clipboard;
    Owned<AgentHooks> agentHooks;
    Owned<UserNotifier> notifier;
    Owned<LoginSession> session;
    Owned<ListenerTable> listeners;
    Owned<ProcessSignaller> signaller;
    Owned<LauncherSource> launcher;
    Owned<MediaPlayerBus> players;
};

// Everything the app touches outside itself: every back-end it reads and acts on the desktop
// through, where its stores keep their data, where saved cards go, what screen time, mileage and
// the recaps are read from, and what runs by itself (the update schedule, the agents' alerts).
// Made once, by forDesktop or forDemo, and handed to the app's root, which builds from it and
// keeps it for the run. Which kind each one is (the desktop's own, or one for a demo that changes
// nothing outside the app) is decided here, never by the root or by their users.
struct DesktopBackends : DesktopReaders, DesktopActors
{
    // Makes what none of the notch's first frame needs, once that frame is on the screen; the
    // desktop's window in front follows the root's event watcher.
    std::function<std::unique_ptr<AfterFirstFrame>(X11EventWatcher &)> makeAfterFirstFrame;
    // Makes the agent-usage model: over the agents' logs, or a demo's figures.
    std::function<std::unique_ptr<AIUsageModel>(AIUsageModel::Dependencies)> makeUsage;
    // Makes one back-end per quick toggle, which the toggles' model takes over. Made when that
    // model is set up, after the notch's first frame: their probes start programs and ask the buses.
    std::function<QHash<QuickToggle, ToggleBackend *>(const ToggleInputs &)> makeToggles;

    // The files the agent's alert hook is written into and read from.
    ClaudeHookFiles hookFiles;
    // The app's own process in the dev-server table; 0: none of the rows is the app.
    qint64 ownPid = 0;
    // Moves the former data folder into the app folder (once before the settings are read, again
    // at start-up); empty where the user's folders are left as they are.
    std::function<void()> migrateLegacyData;

    // Where the stores keep their data.
    std::shared_ptr<StoreFile> historyFile;
    // The tasks' and the notes' files, and a sample day shown instead of the calendars, made with
    // the time when the today tools are set up.
    struct TodayFiles
    {
        std::shared_ptr<StoreFile> tasks;
        std::shared_ptr<StoreFile> notes;
        QString notesLegacyPath; // the older single text of notes, imported once; empty: none
        std::optional<PresetCalendar> sampleDay;
    };
    std::function<TodayFiles(const QDateTime &now)> todayFiles;
    // The calendar server's back-end and folder calendars; none when the calendars are not read.
    std::function<std::unique_ptr<DeferredCalendarBackend>()> makeCalendarServer;
    CalendarSources::FolderFactory calendarFolder;
    // The shelf's file and folders, and how converted copies are made (empty: the real
    // conversion), over the pictures' decoder.
    struct ShelfFiles
    {
        std::shared_ptr<StoreFile> file;
        QString downloadsDir;
        QString convertedDir;
        ShelfStore::Convert convert;
    };
    std::function<ShelfFiles(HeifDecoder *heif)> shelfFiles;
    // Watches Downloads and the screenshot folders, whose new files come to the shelf by
    // themselves; empty: those folders are not watched.
    std::function<FolderWatch *(QObject *parent)> folderWatch;
    // Puts files on the shelf as it starts (a demo's samples); may be empty.
    std::function<void(ShelfStore &)> stockShelf;
    // The calculator's history when the settings hold none; empty: none.
    CalcHistoryStore::Samples calcSamples;
    // Where the cards the user saves go, and the start-up card hook's (which logs what it wrote).
    CardFiles::Saver saveCard;
    CardFiles::Saver hookSaveCard;

    // What the recaps count.
    WrappedSources::Make recapSources = WrappedSources::app;
    // The agents' alerts are read, and recaps announced, by themselves.
    bool readsAgentAlerts = true;
    bool announcesRecaps = true;
    // "Check for Updates…": asks the feed, or answers as the feed would.
    std::function<void(UpdateNotice &, UpdateAlerts &)> checkForUpdates;
    // The update note asks the feed on its own schedule.
    bool checksUpdatesOnSchedule = true;
    // Runs a focus block at start-up (a demo's); empty: none.
    std::function<void(PomodoroModel &)> startFocusBlock;

    DesktopBackends(DesktopReaders reads, DesktopActors acts);
    DesktopBackends(DesktopBackends &&) noexcept;
    DesktopBackends &operator=(DesktopBackends &&) noexcept;
    ~DesktopBackends();

    // This desktop's, with the files the launch options move elsewhere, over the session bus and
    // the clock, which outlive them.
    [[nodiscard]] static DesktopBackends forDesktop(const LaunchOptions &options, SessionBus &bus, Clock &clock);
    // For a demo (defined with the demo's stand-ins): the settings are only read, every back-end
    // that would act on the system is the demo's, which changes nothing outside the app, and the
    // stores hold samples in memory. The bus is only read (the appearance, the tray).
    [[nodiscard]] static DesktopBackends forDemo(const LaunchOptions &options, SessionBus &bus, Clock &clock);

    // What a demo reads as the desktop has it, made as the desktop's are: the settings (read and
    // written, or only read), the appearance, sounds, power, counters, processes and the agents'
    // event files; over the session bus.
    [[nodiscard]] static DesktopReaders readers(bool settingsReadOnly, SessionBus &bus, Clock &clock);
    // The desktop's quick toggles.
    [[nodiscard]] static QHash<QuickToggle, ToggleBackend *> desktopToggles(const ToggleInputs &in, SessionBus &bus);
    // The app's hook files, where the launch options move them.
    [[nodiscard]] static ClaudeHookFiles hookFilesFor(const LaunchOptions &options);
};
