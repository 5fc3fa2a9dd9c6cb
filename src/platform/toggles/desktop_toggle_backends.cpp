#include "platform/toggles/desktop_toggle_backends.h"

#include "platform/toggles/keep_awake_backend.h"
#include "platform/toggles/lock_screen_backend.h"
#include "platform/toggles/mute_backend.h"
#include "platform/toggles/setting_flag_backend.h"
#include "platform/toggles/trash_emptier.h"

#include <QDBusConnection>

DesktopToggleBackends DesktopToggleBackends::create(LoginSession &session)
{
    DesktopToggleBackends out;
    out.keepAwake = new KeepAwakeBackend(session, QDBusConnection::sessionBus());
    out.mute = new MuteBackend();
    out.lockScreen = new LockScreenBackend(session, QDBusConnection::sessionBus());
    auto flag = [](QList<SettingStore> stores) {
        auto *backend = new SettingFlagBackend(std::move(stores));
        backend->probe();
        return backend;
    };
    out.hideDesktopIcons = flag(SettingFlagBackend::desktopIconsStores());
    out.showHiddenFiles = flag(SettingFlagBackend::hiddenFilesStores());
    out.dockAutohide = flag(SettingFlagBackend::dockAutohideStores());
    out.emptyTrash = new TrashEmptier(TrashEmptier::systemPlaces());
    return out;
}
