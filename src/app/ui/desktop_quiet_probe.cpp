#include "app/ui/desktop_quiet_probe.h"

#include "platform/quiet/camera_use.h"
#include "platform/worker/area_worker.h"
#include "platform/x11/x11_event_watcher.h"
#include "platform/x11/x11_support.h"

DesktopQuietProbe::DesktopQuietProbe(X11EventWatcher *watcher, QObject *parent)
    : QuietProbe(parent)
    , m_watcher(watcher)
{
    if (watcher)
        connect(watcher, &X11EventWatcher::activeWindowChanged, this, &QuietProbe::changed);
}

DesktopQuietProbe::~DesktopQuietProbe() = default;

bool DesktopQuietProbe::isFullScreen(const QRect &screenFrame)
{
    return m_watcher && m_watcher->isConnected() ? m_watcher->activeWindowIsFullScreen(screenFrame)
                                                 : X11::activeWindowIsFullScreen(screenFrame);
}

bool DesktopQuietProbe::anyCameraRunning()
{
    if (!CameraUse::videoDeviceExists()) {
        m_camera = false;
        return false;
    }
    if (!m_worker)
        m_worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.quiet"));
    if (!m_scanPending) {
        m_scanPending = true;
        m_worker->run<bool>([] { return CameraUse::heldByAnotherProcess(); }, this, [this](bool held) {
            m_scanPending = false;
            if (held == m_camera)
                return;
            m_camera = held;
            emit changed();
        });
    }
    return m_camera;
}
