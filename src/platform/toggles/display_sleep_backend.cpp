#include "platform/toggles/display_sleep_backend.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace {

// A short-lived connection of our own: asked once at start and at each use.
struct Connection
{
    Connection()
        : display(qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : XOpenDisplay(nullptr))
    { }
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
    [[nodiscard]] bool canDpms() const
    {
        int event = 0, error = 0;
        return display && DPMSQueryExtension(display, &event, &error) && DPMSCapable(display);
    }
    Display *display;
};

} // namespace

DisplaySleepBackend::DisplaySleepBackend(QObject *parent)
    : ToggleBackend(parent)
{
    m_available = !isWaylandSession() && Connection().canDpms();
}

bool DisplaySleepBackend::isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void DisplaySleepBackend::trigger(const QString &, Done done)
{
    Connection connection;
    if (!connection.canDpms()) {
        done(ToggleOutcome::failed(QStringLiteral("the display cannot be turned off (no DPMS)")));
        return;
    }
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(connection.display, &level, &enabled);
    if (!enabled)
        DPMSEnable(connection.display);
    const bool ok = DPMSForceLevel(connection.display, DPMSModeOff);
    XSync(connection.display, False);
    done(ok ? ToggleOutcome::ok() : ToggleOutcome::failed(QStringLiteral("the X server refused DPMS off")));
}
