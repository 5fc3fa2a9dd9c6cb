#pragma once

#include "agents/ai_usage_model.h"
#include "agents/claude_hooks.h"
#include "calc/calc_history.h"
#include "core/owned.h"
#include "core/quick_toggle.h"
#include "insights/wrapped_sources.h"
#include "platform/files/quit_saves.h"
#include "shelf/shelf_store.h"
#include "today/calendar_sources.h"
#include "today/preset_calendar.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class AgentHooks;
class Clipboard;
class Clock;
class ColorScheme;
class DefaultsStore;
class DeferredCalendarBackend;
class DesktopOpener;
class FileWatch;
class FolderWatch;
class GlobalKeys;
class HeifDecoder;
class LauncherSource;
class ListenerTable;
class LoginItem;
class LoginSession;
class MediaPlayerBus;
class MenuBarSource;
class Mileage;
class PointerMotion;
class PomodoroModel;
class PowerSource;
class ProcessSignaller;
class ProcessTable;
class QIcon;
class QMenu;
class ScreenTime;
class SessionBus;
class SoundPlayer;
class StoreFile;
class SystemCounters;
class ToggleBackend;
class TrayIcon;
class TrayPresence;
class UpdateAlerts;
class UpdateNotice;
class UserNotifier;
class X11EventWatcher;
struct LaunchOptions;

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

    // What the set follows over those: the other applications' tray icons the tray-icons page
    // lists, over the tray presence; screen time and the pointer's distance, the desktop's,
    // followed and kept, or a demo's.
    struct Followed
    {
        MenuBarSource &trayIcons;
        ScreenTime &screenTime;
        Mileage &mileage;
    };
    [[nodiscard]] virtual Followed followed() = 0;

protected:
    AfterFirstFrame(SessionBus &bus, NotifierItemMaker makeItem);
};

// Everything the app touches outside itself: every back-end it reads and acts on the desktop
// through, where its stores keep their data, what a demo shows instead of the desktop's, and what
// runs by itself. One set is made, by forDesktop or forDemo, and handed to the app's root, which
// builds from it without asking which it is and keeps it for the run. Each set makes its services
// once, as it is made, in the order they are declared here; which kind each one is (the desktop's
// own, or one for a demo that changes nothing outside the app) is decided there, never by the root
// or by their users. A set that leaves one out does not compile.
class DesktopBackends
{
public:
    // This desktop's, with the files the launch options move elsewhere, over the session bus and
    // the clock, which outlive it. The former data folder moves into the app folder first, before
    // any store reads it.
    [[nodiscard]] static Owned<DesktopBackends> forDesktop(const LaunchOptions &options, SessionBus &bus, Clock &clock);
    // For a demo (defined with the demo's stand-ins): the settings are only read, every back-end
    // that would act on the system is the demo's, which changes nothing outside the app, and the
    // stores hold samples in memory. The bus is only read (the appearance, the tray).
    [[nodiscard]] static Owned<DesktopBackends> forDemo(const LaunchOptions &options, SessionBus &bus, Clock &clock);

    virtual ~DesktopBackends();
    DesktopBackends(const DesktopBackends &) = delete;
    DesktopBackends &operator=(const DesktopBackends &) = delete;

    // What the app reads the desktop through, alike for the desktop and a demo but for whether the
    // settings are written; made first. The stores the app's quit waits on come before everything:
    // no store is made without it, each joins it as it is made.
    QuitSaves quitSaves;
    const Owned<DefaultsStore> defaults;
    const Owned<ColorScheme> colorScheme;
    const Owned<SoundPlayer> sound;
    const Owned<PowerSource> power;
    const Owned<SystemCounters> counters;
    const Owned<ProcessTable> processes;
    const Owned<FileWatch> agentEvents;
    // HEIF and AVIF pictures on the shelf.
    const Owned<HeifDecoder> heif;
    // The files the agent's alert hook is written into and read from.
    const ClaudeHookFiles hookFiles;

    // What the app acts on the desktop through: the desktop's own, or a demo's that changes
    // nothing outside the app. Each set makes them next, in this order, and keeps them.
    struct Actors
    {
        LoginItem &loginItem;
        DesktopOpener &opener;
        Clipboard &clipboard;
        AgentHooks &agentHooks;
        UserNotifier &notifier;
        LoginSession &session;
        ListenerTable &listeners;
        ProcessSignaller &signaller;
        LauncherSource &launcher;
        MediaPlayerBus &players;
    };
    [[nodiscard]] virtual Actors actors() = 0;

    // What the areas are built over besides the back-ends, made last by each set, which names every
    // one (the build warns of one left out).
    struct Inputs
    {
        // Where the stores keep their data: the recap history, the tasks, the notes (and the
        // older single text of notes, imported once; empty: none) and the shelf.
        std::shared_ptr<StoreFile> historyFile;
        std::shared_ptr<StoreFile> tasksFile;
        std::shared_ptr<StoreFile> notesFile;
        QString notesLegacyPath;
        std::shared_ptr<StoreFile> shelfFile;
        // Where downloads land (cards are saved there too), and the shelf's converted copies go.
        QString downloadsDir;
        QString convertedDir;
        // The calendar server's back-end, whose module the root loads once the notch has
        // painted, and folder calendars; empty: the calendars are not read.
        std::function<std::unique_ptr<DeferredCalendarBackend>()> calendarServer;
        CalendarSources::FolderFactory calendarFolder;
        // Watches Downloads and the screenshot folders, whose new files come to the shelf by
        // themselves; empty: those folders are not watched.
        std::function<FolderWatch *(QObject *parent)> folderWatch;
        // The app's own process in the dev-server table; 0: none of the rows is the app.
        qint64 ownPid;
        // The agents' alerts are read, recaps announced and the update feed asked on its own
        // schedule, by themselves.
        bool readsAgentAlerts;
        bool announcesRecaps;
        bool checksUpdatesOnSchedule;
        // What the recaps count.
        WrappedSources::Make recapSources;
        // A demo's samples, none on the desktop: a day shown instead of the calendars, converted
        // copies named and never written (empty: the real conversion), files put on the shelf as
        // it starts, the calculator's history when the settings hold none, and a focus block run
        // at start-up.
        std::optional<PresetCalendar> sampleDay;
        ShelfStore::Convert convert;
        std::function<void(ShelfStore &)> stockShelf;
        CalcHistoryStore::Samples calcSamples;
        std::function<void(PomodoroModel &)> startFocusBlock;
    };
    [[nodiscard]] virtual const Inputs &inputs() const = 0;

    // Once the app runs, before the notch shows: the desktop's moves the former data folder once
    // more (a copy that ended may have held it) and makes the app folder its stores keep their
    // files in; a demo's leaves the user's folders as they are.
    virtual void prepareDataFolder() = 0;
    // What none of the notch's first frame needs, made once that frame is on the screen; the
    // desktop's window in front follows the root's event watcher.
    [[nodiscard]] virtual std::unique_ptr<AfterFirstFrame> afterFirstFrame(X11EventWatcher &watcher) = 0;
    // One back-end per quick toggle, which the toggles' model takes over. Made when that model is
    // set up, after the notch's first frame: their probes start programs and ask the buses.
    [[nodiscard]] virtual QHash<QuickToggle, ToggleBackend *> makeToggles() = 0;
    // The agent-usage model: over the agents' logs, or a demo's figures.
    [[nodiscard]] virtual std::unique_ptr<AIUsageModel> makeUsage(AIUsageModel::Dependencies deps) const = 0;
    // "Check for Updates…": asks the feed, or answers as the feed would.
    virtual void checkForUpdates(UpdateNotice &updates, UpdateAlerts &alerts) = 0;
    // Keeps a card the user saves (its PNG bytes and base name in, the file out), and one the
    // start-up card hook saves, whose file the hook logs; any thread.
    [[nodiscard]] virtual std::optional<QString> saveCard(const QByteArray &png, const QString &base) const = 0;
    [[nodiscard]] virtual std::optional<QString> hookSaveCard(const QByteArray &png, const QString &base) const = 0;

protected:
    enum class Settings { readAndWritten, onlyRead };
    DesktopBackends(Settings settings, const LaunchOptions &options, SessionBus &bus, Clock &clock);

    // The desktop's quick toggles, over this set's session, appearance and clipboard; clock times
    // what they wait for.
    [[nodiscard]] QHash<QuickToggle, ToggleBackend *> desktopToggles(Clock &clock);

    SessionBus &m_bus;
};
