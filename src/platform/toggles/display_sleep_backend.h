#pragma once

#include "platform/linux_backend.h"

#include "platform/toggles/toggle_backend.h"

// Turns the display off at once through the X server's DPMS (force off). Not available under
// Wayland, without an X display, or where the server cannot do DPMS (Xvfb).
class DisplaySleepBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    explicit DisplaySleepBackend(QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override { return m_available; }
    [[nodiscard]] QString unavailableReason() const override
    {
        return isWaylandSession() ? QStringLiteral("not on Wayland")
                                  : QStringLiteral("the display can't be turned off here");
    }
    void trigger(const QString &target, Done done) override;

    [[nodiscard]] static bool isWaylandSession();

private:
    bool m_available = false;
};
