#pragma once

#include "app/quiet_monitor.h"

#include <memory>

class AreaWorker;
class CameraWatch;
class X11EventWatcher;

// Full screen from the window the screen shows in front (the top normal window of the stacking
// list centred on it, whichever has the keyboard); a camera from /dev/video* held open by another
// process. Changes of either arrive as X events and opens and closes of the video nodes as
// inotify events, so nothing polls here. The /proc scan for the camera runs
// on a worker thread (it reads every process's open files) after each such event; a changed
// answer asks for an immediate re-check.
class DesktopQuietProbe final : public QuietProbe
{
    Q_OBJECT
public:
    explicit DesktopQuietProbe(X11EventWatcher *watcher, QObject *parent = nullptr);
    ~DesktopQuietProbe() override;
    [[nodiscard]] bool isFullScreen(const QRect &screenFrame) override;
    [[nodiscard]] bool anyCameraRunning() override;
    [[nodiscard]] bool reportsEveryChange() const override;

private:
    void scanCamera();
    void setCamera(bool held);

    X11EventWatcher *m_watcher;
    std::unique_ptr<CameraWatch> m_cameraWatch;
    std::unique_ptr<AreaWorker> m_worker;
    bool m_camera = false;
    bool m_scanPending = false;
    bool m_scanAgain = false;
    bool m_answering = false; // inside anyCameraRunning(): the caller reads the answer itself
};
