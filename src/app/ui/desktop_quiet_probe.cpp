#include "app/ui/desktop_quiet_probe.h"

#include "platform/quiet/camera_use.h"
#include "platform/quiet/camera_watch.h"
#include "platform/worker/area_worker.h"
#include "platform/x11/x11_event_watcher.h"
#include "platform/x11/x11_support.h"

DesktopQuietProbe::DesktopQuietProbe(X11EventWatcher *watcher, QObject *parent)
    : QuietProbe(parent)
    , m_watcher(watcher)
    , m_cameraWatch(std::make_unique<CameraWatch>())
{
    if (watcher) {
        connect(watcher, &X11EventWatcher::activeWindowChanged, this, &QuietProbe::changed);
        connect(watcher, &X11EventWatcher::fullScreenChanged, this, &QuietProbe::changed);
    }
    if (m_cameraWatch->isWatching()) {
        connect(m_cameraWatch.get(), &CameraWatch::changed, this, &DesktopQuietProbe::scanCamera);
        scanCamera();
    }
}

DesktopQuietProbe::~DesktopQuietProbe() = default;

bool DesktopQuietProbe::isFullScreen(const QRect &screenFrame)
{
    return m_watcher && m_watcher->isConnected() ? m_watcher->monitorShowsFullScreen(screenFrame)
                                                 : X11::monitorShowsFullScreen(screenFrame);
}

bool DesktopQuietProbe::reportsEveryChange() const
{
    return m_watcher && m_watcher->isConnected() && m_cameraWatch->isWatching();
}

bool DesktopQuietProbe::anyCameraRunning()
{
    if (!m_cameraWatch->isWatching()) {
        // Nothing tells us of opens: the monitor's timer polls through here.
        m_answering = true;
        scanCamera();
        m_answering = false;
    }
    return m_camera;
}

void DesktopQuietProbe::setCamera(bool held)
{
    if (held == m_camera)
        return;
    m_camera = held;
    if (!m_answering)
        emit changed();
}

void DesktopQuietProbe::scanCamera()
{
    if (m_scanPending) {
        // A node opened or closed while the scan ran: its answer may be stale already.
        m_scanAgain = true;
        return;
    }
    if (!CameraUse::videoDeviceExists()) {
        setCamera(false);
        return;
    }
    if (!m_worker)
        m_worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.quiet"));
    m_scanPending = true;
    m_worker->run<bool>([] { return CameraUse::heldByAnotherProcess(); }, this,
        [this](bool held) {
            m_scanPending = false;
            if (m_scanAgain) {
                m_scanAgain = false;
                scanCamera();
                return;
            }
            setCamera(held);
        });
}
