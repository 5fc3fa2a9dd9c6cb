#pragma once

#include "platform/linux_backend.h"

class Clock;
class ColorScheme;
class LoginSession;
class SessionBus;
class ToggleBackend;
class QObject;
class QString;

#include <functional>

// The back-ends of this desktop, one per quick toggle (nullptr where none exists yet). The
// on/off settings probe the desktop in the background and report when they are usable.
struct DesktopToggleBackends
{
    ToggleBackend *darkMode = nullptr;
    ToggleBackend *keepAwake = nullptr;
    ToggleBackend *mute = nullptr;
    ToggleBackend *screenshot = nullptr;
    ToggleBackend *screenshotToFile = nullptr;
    ToggleBackend *sleepDisplay = nullptr;
    ToggleBackend *lockScreen = nullptr;
    ToggleBackend *hideDesktopIcons = nullptr;
    ToggleBackend *showHiddenFiles = nullptr;
    ToggleBackend *dockAutohide = nullptr;
    ToggleBackend *ejectDisks = nullptr;
    ToggleBackend *emptyTrash = nullptr;

    // clipboardImage puts the picture in a file on the clipboard (the caller's, so the back-ends
    // stay free of the GUI); clock times what waits (the check of a lock).
    [[nodiscard]] static DesktopToggleBackends create(LoginSession &session, SessionBus &sessionBus,
        ColorScheme &scheme, Clock &clock, std::function<bool(const QString &file)> clipboardImage);
};
