#pragma once

#include "platform/pointer/pointer_motion.h"
#include "platform/pointer/screen_sizes.h"

#include <memory>

class QPointF;
class QTimer;

// Pointer motion anywhere, from XInput2 raw motion. The first motion arms a short single-shot
// timer and the socket is not watched until it runs out: the events of the interval wait there
// and are then read at once, every one of them. A mouse or touchpad (relative axes) reports each
// step it moved: their lengths add up to the whole way, however fast it went back and forth. A
// tablet or touch screen (absolute axes) reports positions in its own range: for it only the
// straight line between two reports counts. A device with relative axes that sends positions
// instead (XTest's absolute motion: remote desktops, input sharing) is known by its last position
// being where the pointer is: the straight segments between its positions are the way. A warp
// by a program makes no event and counts nothing. One pointer query per interval gives the
// position.
// Nothing runs while the pointer rests. In a Wayland session nothing is reported.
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
    // Reads what waits on the connection: adds relative steps to the way, notes other motion.
    // True when there was motion of any kind.
    bool drain();
    void readEvents();
    void query();
    // One relative-mode event's X and Y values, kept to read the interval as positions too.
    void note(uint16_t source, QPointF values, bool bothAxes);
    // Whether the device's X and Y axes are relative; asked of the server once per device.
    [[nodiscard]] bool relativeAxes(uint16_t deviceId);

    struct Private;
    std::unique_ptr<Private> d;
};

// Screens and their physical widths from XRandR.
class X11ScreenSizes final : public ScreenSizes
{
public:
    X11ScreenSizes();
    ~X11ScreenSizes() override;
    [[nodiscard]] QList<ScreenSize> screens() override;

private:
    void *m_display = nullptr;
};
