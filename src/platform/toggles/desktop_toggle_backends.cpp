#include "platform/toggles/desktop_toggle_backends.h"

#include "platform/appearance/color_scheme.h"
#include "platform/toggles/dark_mode_backend.h"
#include "platform/toggles/disk_ejector.h"
#include "platform/toggles/display_sleep_backend.h"
#include "platform/toggles/keep_awake_backend.h"
#include "platform/toggles/lock_screen_backend.h"
#include "platform/toggles/mute_backend.h"
#include "platform/toggles/screenshot_backend.h"
#include "platform/toggles/setting_flag_backend.h"
#include "platform/toggles/trash_emptier.h"

#include <QDBusConnection>

DesktopToggleBackends DesktopToggleBackends::create(LoginSession &session, SessionBus &sessionBus, ColorScheme &scheme,
    Clock &clock, std::function<bool(const QString &file)> clipboardImage)
{
    DesktopToggleBackends out;
    out.darkMode = new DarkModeBackend(scheme);
    out.keepAwake = new KeepAwakeBackend(session, sessionBus);
    out.mute = new MuteBackend();
    out.lockScreen = new LockScreenBackend(session, sessionBus, clock);
    auto flag = [](QList<SettingStore> stores, const char *needs) {
        auto *backend = new SettingFlagBackend(std::move(stores));
        backend->setUnavailableReason(QString::fromUtf8(needs));
        backend->probe();
        return backend;
    };
    out.hideDesktopIcons = flag(SettingFlagBackend::desktopIconsStores(), "needs the Xfce desktop");
    out.showHiddenFiles = flag(SettingFlagBackend::hiddenFilesStores(), "needs gsettings with the GTK file chooser");
    out.dockAutohide = flag(SettingFlagBackend::dockAutohideStores(), "needs Dash to Dock or an Xfce panel");
    out.emptyTrash = new TrashEmptier(TrashEmptier::systemPlaces());
    out.sleepDisplay = new DisplaySleepBackend();
    auto *ejector = new DiskEjector(QDBusConnection::systemBus());
    ejector->probe();
    out.ejectDisks = ejector;
    // Both captures share the desktop's tool; each toggle has its own back-end object.
    auto toClipboard = [clipboardImage](const QString &file) { return clipboardImage && clipboardImage(file); };
    for (ToggleBackend **slot : {&out.screenshot, &out.screenshotToFile}) {
        auto *capture = new ScreenshotBackend(CommandRunner(), sessionBus, toClipboard);
        capture->probePortal();
        *slot = capture;
    }
    return out;
}
