#pragma once

#include "platform/pointer/pointer_motion.h"
#include "platform/pointer/screen_sizes.h"

#include <memory>

class QTimer;

// Pointer motion anywhere: XInput2 raw motion only wakes the counter; the position comes from
// one pointer query when a short single-shot timer, armed by motion alone, runs out, and the
// socket is not watched in between. Nothing runs while the pointer rests. In a Wayland session nothing is reported.
class X11PointerMotion final : public PointerMotion
{
    Q_OBJECT
public:
    // Ten positions a second: a stroke's length within a few per cent, a fraction of the wake-ups.
    static constexpr int kCoalesceMs = 100;

    explicit X11PointerMotion(QObject *parent = nullptr);
    ~X11PointerMotion() override;
    [[nodiscard]] bool isSupported() const override;

private:
    void readEvents();
    void query();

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
