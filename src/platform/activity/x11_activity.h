#pragma once

#include "platform/linux_backend.h"

#include "platform/activity/desktop_entries.h"
#include "platform/activity/front_app_source.h"

#include <memory>

// The active window of the X server, named by its desktop entry. It asks on a connection of its
// own; the X11 event watcher tells it when the active window changed (call refresh()). Our panel
// is named after the window last seen active before it (asked at each change: the window it took
// the keyboard from), when that is another program's; also while no window is active and the
// panel holds the keyboard, as it does over a full-screen window under some window managers.
class X11FrontAppSource final : public FrontAppSource
{
    Q_OBJECT
public:
    // ownId: our own desktop-entry id, never timed (nor is any window of this process); clock
    // times the readings of the desktop entries.
    X11FrontAppSource(QString ownId, Clock &clock, QObject *parent = nullptr);
    ~X11FrontAppSource() override;

    [[nodiscard]] bool isSupported() const override;
    [[nodiscard]] std::optional<FrontApp> frontmost() override;
    void refresh() { emit frontChanged(); }

    // In a Wayland session other applications' windows are out of sight, even from XWayland.
    [[nodiscard]] static bool waylandSession();

private:
    [[nodiscard]] std::optional<FrontApp> appOf(uint32_t window);
    // The window holding the keyboard (0 when none, or the root).
    [[nodiscard]] uint32_t focusedWindow() const;

    struct Private;
    std::unique_ptr<Private> d;
};

// Input idle time from the MIT-SCREEN-SAVER extension (0 without it).
class X11IdleSource final : public IdleSource
{
public:
    X11IdleSource();
    ~X11IdleSource() override;
    [[nodiscard]] double idleSeconds() override;

private:
    void *m_display = nullptr;
    bool m_has = false;
};

// Display power from DPMS; without DPMS (Xvfb has none) the display counts as on.
class X11DisplayPower final : public DisplayPowerSource
{
public:
    X11DisplayPower();
    ~X11DisplayPower() override;
    [[nodiscard]] bool displayOn() override;

private:
    void *m_display = nullptr;
    bool m_has = false;
};
