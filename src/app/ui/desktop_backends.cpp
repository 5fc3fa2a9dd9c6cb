#include "app/ui/desktop_backends.h"

#include "agents/claude_hooks.h"
#include "app/demo/demo_backends.h"
#include "core/debug_log.h"
#include "platform/activity/x11_activity.h"
#include "platform/appearance/portal_color_scheme.h"
#include "platform/autostart/xdg_autostart_login_item.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/clock/clock.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/desktop/linux_desktop_opener.h"
#include "platform/files/linux_file_watch.h"
#include "platform/hotkeys/x11_global_keys.h"
#include "platform/launcher/linux_launcher_source.h"
#include "platform/mpris/mpris_player_bus.h"
#include "platform/notifier/freedesktop_notifier.h"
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
#include "platform/tray/status_notifier_presence.h"
#include "tools/menu_bar_source.h"

#include <QCoreApplication>
#include <QImage>

DesktopBackends::DesktopBackends() = default;
DesktopBackends::DesktopBackends(DesktopBackends &&) noexcept = default;
DesktopBackends &DesktopBackends::operator=(DesktopBackends &&) noexcept = default;

DesktopBackends::~DesktopBackends() = default;

namespace {

std::unique_ptr<DefaultsStore> settingsStore(JsonFileDefaultsStore::Access access)
{
    auto store = std::make_unique<JsonFileDefaultsStore>(JsonFileDefaultsStore::defaultPath(), access);
    if (!store->loadWarning().isEmpty())
        DebugLog::write(store->loadWarning());
    return store;
}

} // namespace

DesktopBackends DesktopBackends::forDemo(const ClaudeHookFiles &hookFiles)
{
    // The settings file is read where it is and never written, moved or tidied.
    DesktopBackends b = withSettings(settingsStore(JsonFileDefaultsStore::Access::readOnly), hookFiles);
    b.loginItem = std::make_unique<XdgAutostartLoginItem>();
    DemoBackends::takeOver(b, hookFiles);
    return b;
}

DesktopBackends DesktopBackends::forDesktop(const ClaudeHookFiles &hookFiles)
{
    DesktopBackends b = withSettings(settingsStore(JsonFileDefaultsStore::Access::readWrite), hookFiles);
    auto loginItem = std::make_unique<XdgAutostartLoginItem>();
    // An entry from an older run may start a binary that is gone (a cleaned build folder).
    const Result<bool> retargeted = loginItem->retargetIfStale();
    if (!retargeted)
        DebugLog::write(QStringLiteral("settings: launch at login entry not updated: ") + retargeted.error());
    else if (*retargeted)
        DebugLog::write(QStringLiteral("settings: launch at login entry pointed at this binary"));
    b.loginItem = std::move(loginItem);
    // Made here, not with the others: it takes the sleep delay as it is made.
    b.session = std::make_unique<LogindSession>();
    return b;
}

DesktopBackends DesktopBackends::withSettings(std::unique_ptr<DefaultsStore> defaults, const ClaudeHookFiles &hookFiles)
{
    DesktopBackends b;
    b.defaults = std::move(defaults);
    auto opener = std::make_unique<LinuxDesktopOpener>();
    QObject::connect(opener.get(), &DesktopOpener::failed, [](const QString &message) { DebugLog::write(message); });
    b.opener = std::move(opener);
    b.clipboard = std::make_unique<SystemClipboard>();
    b.agentHooks = std::make_unique<ClaudeSettingsHooks>(hookFiles);
    b.colorScheme = std::make_unique<PortalColorScheme>();
    b.notifier = std::make_unique<FreedesktopNotifier>();
    b.sound = std::make_unique<CanberraSoundPlayer>();
    b.power = std::make_unique<SystemPowerSource>(Clock::system());
    b.counters = std::make_unique<ProcfsSystemCounters>();
    b.listeners = std::make_unique<ProcfsListenerTable>();
    b.signaller = std::make_unique<PidfdSignaller>();
    b.processes = std::make_unique<ProcfsProcessTable>();
    b.launcher = std::make_unique<LinuxLauncherSource>();
    auto players = std::make_unique<MprisPlayerBus>();
    players->setLog([](const QString &line) { DebugLog::write(line); });
    b.players = std::move(players);
    b.agentEvents = std::make_unique<LinuxFileWatch>();
    b.makeUsage = [](AIUsageModel::Dependencies deps) { return std::make_unique<AIUsageModel>(std::move(deps)); };

    b.makeAfterFirstFrame = [](DesktopBackends &late) {
        late.keys = std::make_unique<X11GlobalKeys>();
        late.front = std::make_unique<X11FrontAppSource>(QCoreApplication::applicationName().toLower());
        late.idle = std::make_unique<X11IdleSource>();
        late.display = std::make_unique<X11DisplayPower>();
        late.screens = std::make_unique<X11ScreenSizes>();
        late.pointer = std::make_unique<X11PointerMotion>();
        late.tray = std::make_unique<StatusNotifierPresence>();
        late.trayIcons = std::make_unique<TrayMenuBarSource>(*late.tray);
    };
    b.makeToggles = [](DesktopBackends &made) {
        Clipboard &clipboard = *made.clipboard;
        const DesktopToggleBackends t
            = DesktopToggleBackends::create(*made.session, *made.colorScheme, [&clipboard](const QString &file) {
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
    };
    return b;
}
