#pragma once

#include "platform/linux_backend.h"

#include "platform/pointer/pointer_motion.h"
#include "platform/pointer/screen_sizes.h"

#include <memory>

class QPointF;
class QTimer;

// X screens after the first lie to its right: screen k's root-window coordinates are shifted
// right by k times this (X coordinates never reach it), in the positions reported and in the
// screens listed, so that no two screens overlap.
inline constexpr int kXScreenStride = 1 << 15;

// Pointer motion anywhere, on every X screen, from XInput2 raw motion. The first motion arms a
// short single-shot timer and the socket is not watched until it runs out: the events of the
// interval wait there and are then read at once, every one of them, and one pointer query ends
// the interval. The events sent before the query's reply (known by their sequence numbers) are
// exactly those whose motion the reply's position shows. A mouse or touchpad (relative axes)
// reports each step it moved: their lengths add up to the whole way, however fast it went back
// and forth. A tablet or touch screen (absolute axes) reports positions in its own range: for it
// only the straight line between two reports counts. A device with relative axes may send
// positions instead, or a mix of both (XTest's absolute and relative motion: remote desktops,
// input sharing): the interval is read as steps if they lead where the pointer is, as the
// segments between positions if the last is where the pointer is, and else event by event,
// each taken as whichever moves the pointer less, from where the pointer was found at the start
// or at the last report. A run's first event only tells where the pointer went: its way never
// counts. A warp by a program makes no event and counts nothing. Nothing runs while the pointer
// rests. In a Wayland session nothing is reported.
class X11PointerMotion final : public PointerMotion
{
    Q_OBJECT
public:
    // At most ten wake-ups a second, whatever rate the device reports at.
    static constexpr int kCoalesceMs = 100;
    // A single step longer than this is no movement (a device that jumped, a driver's reset).
    static constexpr double kMaxStep = 4000;

    explicit X11PointerMotion(QObject *parent = nullptr);
    ~X11PointerMotion() override;
    [[nodiscard]] bool isSupported() const override;

private:
    // Reads what waits on the connection into the interval; true when there was motion of any
    // kind. Past a pending query's point, it ends the interval first.
    bool drain();
    void readEvents();
    void query();
    // Ends the interval at the pending query's reply: reports where the pointer is, and the way.
    void closeInterval();
    // One relative-mode event's X and Y values, read as a step and as a position.
    void note(QPointF values, bool bothAxes);
    // Whether the device's X and Y axes are relative; asked of the server once per device.
    [[nodiscard]] bool relativeAxes(uint16_t deviceId);

    struct Private;
    std::unique_ptr<Private> d;
};

// Screens and their physical widths from XRandR, on every X screen (see kXScreenStride).
class X11ScreenSizes final : public ScreenSizes
{
public:
    X11ScreenSizes();
    ~X11ScreenSizes() override;
    [[nodiscard]] QList<ScreenSize> screens() override;

private:
    void *m_display = nullptr;
};
