#pragma once

class LoginSession;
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

    [[nodiscard]] static DesktopToggleBackends create(LoginSession &session);

    // Puts the picture in a file on the clipboard (set by the widgets' start-up; the back-ends
    // themselves stay free of the GUI).
    static inline std::function<bool(const QString &file)> clipboardWriter;
};
