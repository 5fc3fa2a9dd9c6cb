#include "app/ui/desktop_quiet_probe.h"

#include "platform/quiet/camera_use.h"
#include "platform/x11/x11_event_watcher.h"
#include "platform/x11/x11_support.h"

DesktopQuietProbe::DesktopQuietProbe(X11EventWatcher *watcher, QObject *parent)
    : QuietProbe(parent)
    , m_watcher(watcher)
{
    if (watcher)
        connect(watcher, &X11EventWatcher::activeWindowChanged, this, &QuietProbe::activeWindowChanged);
}

bool DesktopQuietProbe::isFullScreen(const QRect &screenFrame)
{
    return m_watcher && m_watcher->isConnected() ? m_watcher->activeWindowIsFullScreen(screenFrame)
                                                 : X11::activeWindowIsFullScreen(screenFrame);
}

bool DesktopQuietProbe::anyCameraRunning()
{
    return CameraUse::heldByAnotherProcess();
}
