#pragma once

#include "app/quiet_monitor.h"

class X11EventWatcher;

// Full screen from the EWMH state of the active window; a camera from /dev/video* held open by
// another process. Active-window changes arrive as X property events, so nothing polls here.
class DesktopQuietProbe final : public QuietProbe
{
    Q_OBJECT
public:
    explicit DesktopQuietProbe(X11EventWatcher *watcher, QObject *parent = nullptr);
    [[nodiscard]] bool isFullScreen(const QRect &screenFrame) override;
    [[nodiscard]] bool anyCameraRunning() override;

private:
    X11EventWatcher *m_watcher;
};
