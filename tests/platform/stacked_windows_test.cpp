// Which window a monitor shows in front, from the window manager's stacking list: full screen is
// the monitor's state, not the focused window's.
#include "platform/x11/stacked_windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Xcb::StackedWindow;

// Two monitors side by side, 1440x900 each.
const QRect kLeft(0, 0, 1440, 900);
const QRect kRight(1440, 0, 1440, 900);

StackedWindow normalAt(const QRect &frame)
{
    StackedWindow w;
    w.id = 2;
    w.frame = frame;
    return w;
}
StackedWindow fullScreenOnRight()
{
    StackedWindow w = normalAt(kRight);
    w.id = 1;
    w.fullScreen = true;
    return w;
}

TEST(ShowsFullScreenWindow, TheTopNormalWindowCentredOnTheMonitorDecides)
{
    StackedWindow dock = normalAt({1440, 0, 1440, 30});
    dock.normal = false;
    StackedWindow dialog = normalAt({2000, 300, 400, 200});
    dialog.normal = false;
    StackedWindow minimised = normalAt({1600, 100, 800, 600});
    minimised.shown = false;
    StackedWindow unread = normalAt({});
    struct Case
    {
        const char *what;
        std::vector<StackedWindow> bottomToTop;
        QRect monitor;
        bool expected;
    };
    const Case cases[] = {
        {"no windows", {}, kRight, false},
        {"a full-screen window alone", {fullScreenOnRight()}, kRight, true},
        {"the other monitor", {fullScreenOnRight()}, kLeft, false},
        {"the focused window on the other monitor, stacked above",
            {fullScreenOnRight(), normalAt({100, 100, 600, 400})}, kRight, true},
        {"and that monitor", {fullScreenOnRight(), normalAt({100, 100, 600, 400})}, kLeft, false},
        {"a normal window over it on the same monitor", {fullScreenOnRight(), normalAt({1600, 100, 800, 600})}, kRight,
            false},
        {"a window reaching over, centred on the other monitor", {fullScreenOnRight(), normalAt({900, 100, 900, 400})},
            kRight, true},
        {"a window reaching in, centred on this one", {fullScreenOnRight(), normalAt({1300, 100, 900, 400})}, kRight,
            false},
        {"a full-screen window under a normal one", {normalAt({1600, 100, 800, 600}), fullScreenOnRight()}, kRight,
            true},
        {"a dock over it", {fullScreenOnRight(), dock}, kRight, true},
        {"a dialog over it", {fullScreenOnRight(), dialog}, kRight, true},
        {"a minimised window over it", {fullScreenOnRight(), minimised}, kRight, true},
        {"a window not read (gone)", {fullScreenOnRight(), unread}, kRight, true},
        {"only a normal window", {normalAt({1600, 100, 800, 600})}, kRight, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Xcb::showsFullScreenWindow(c.bottomToTop, c.monitor), c.expected) << c.what;
}

} // namespace
