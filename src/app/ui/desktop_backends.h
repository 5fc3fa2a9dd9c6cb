#pragma once

#include "agents/ai_usage_model.h"
#include "core/quick_toggle.h"

#include <QHash>

#include <functional>
#include <memory>

class AgentHooks;
struct ClaudeHookFiles;
class Clipboard;
class ColorScheme;
class DefaultsStore;
class DesktopOpener;
class DisplayPowerSource;
class FileWatch;
class GlobalKeys;
class IdleSource;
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
class ScreenSizes;
class SoundPlayer;
class SystemCounters;
class ToggleBackend;
class TrayPresence;
class UserNotifier;
class X11FrontAppSource;

// Every back-end the app acts on the desktop through, made once by the app's root and kept for
// the run. Which kind each one is (the desktop's own, or one for a demo that changes nothing
// outside the app) is decided where they are made, never by their users.
struct DesktopBackends
{
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<DesktopOpener> opener;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<AgentHooks> agentHooks;
    std::unique_ptr<ColorScheme> colorScheme;
    std::unique_ptr<UserNotifier> notifier;
    std::unique_ptr<SoundPlayer> sound;
    std::unique_ptr<LoginSession> session;
    std::unique_ptr<TrayPresence> tray;
    std::unique_ptr<PowerSource> power;
    std::unique_ptr<SystemCounters> counters;
    std::unique_ptr<ListenerTable> listeners;
    std::unique_ptr<ProcessSignaller> signaller;
    std::unique_ptr<ProcessTable> processes;
    std::unique_ptr<LauncherSource> launcher;
    std::unique_ptr<GlobalKeys> keys;
    std::unique_ptr<MediaPlayerBus> players;
    std::unique_ptr<X11FrontAppSource> front;
    std::unique_ptr<IdleSource> idle;
    std::unique_ptr<DisplayPowerSource> display;
    std::unique_ptr<ScreenSizes> screens;
    std::unique_ptr<PointerMotion> pointer;
    std::unique_ptr<FileWatch> agentEvents;
    // The other applications' tray icons the tray-icons page lists; made with the tray presence.
    std::unique_ptr<MenuBarSource> trayIcons;
    // Makes the agent-usage model: over the agents' logs, or a demo's figures.
    std::function<std::unique_ptr<AIUsageModel>(AIUsageModel::Dependencies)> makeUsage;
    // Fills in the global keys and the screen-time and mileage sources, which each open their own
    // X connection, and the tray presence, whose bus subscriptions each wait for the bus: none of
    // them shows in the notch's first frame, so they are made after it.
    std::function<void(DesktopBackends &)> makeAfterFirstFrame;
    // Makes one back-end per quick toggle, which the toggles' model takes over. Made when that
    // model is set up, after the notch's first frame: their probes start programs and ask the buses.
    std::function<QHash<QuickToggle, ToggleBackend *>(DesktopBackends &)> makeToggles;

    DesktopBackends();
    DesktopBackends(DesktopBackends &&) noexcept;
    DesktopBackends &operator=(DesktopBackends &&) noexcept;
    ~DesktopBackends();

    // This desktop's; the agent's alert hook in these files.
    [[nodiscard]] static DesktopBackends forDesktop(const ClaudeHookFiles &hookFiles);
    // For a demo: the settings are only read, and every back-end that would act on the system
    // is the demo's, which changes nothing outside the app.
    [[nodiscard]] static DesktopBackends forDemo(const ClaudeHookFiles &hookFiles);

private:
    // The desktop's back-ends over these settings, all but the login item and the login session.
    [[nodiscard]] static DesktopBackends withSettings(
        std::unique_ptr<DefaultsStore> defaults, const ClaudeHookFiles &hookFiles);
};
