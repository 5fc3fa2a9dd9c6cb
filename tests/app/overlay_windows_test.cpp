#include "app/notch_overlay_controller.h"
#include "app/ui/desktop_overlay_windows.h"
#include "app/ui/notch_root_view.h"
#include "app/ui/overlay_panels.h"
#include "components/animation.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/shell_actions.h"
#include "overlay_fakes.h"
#include "platform/appearance/fake_color_scheme.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "support/wait_until.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The overlay's real windows (no X server: the shape and input calls do nothing) under the
// controller the app runs.
class OverlayWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Anim::setDisabled(true);
        settings.setSimulateNotch(true);
        settings.setShowDock(false);
    }
    void TearDown() override
    {
        controller.reset();
        windows.reset();
        Anim::setDisabled(false);
    }
    void start()
    {
        windows = std::make_unique<DesktopOverlayWindows>(settings, center, actions, nullptr);
        controller = std::make_unique<NotchOverlayController>(*windows, settings, center, quiet, clock, scheme);
        windows->attach(controller.get());
        controller->start();
        ASSERT_NE(windows->panel(), nullptr);
    }
    // The open panel's room: the views' size, at the window's place.
    [[nodiscard]] QRect panelRoom() const
    {
        return QRect(windows->panel()->pos(), windows->panel()->rootView()->size());
    }

    ManualClock clock;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    LiveActivityCenter center {clock};
    ShellActions actions;
    FakeColorScheme scheme;
    FakeQuietProbe probe;
    QuietMonitor quiet {probe, clock};
    std::unique_ptr<DesktopOverlayWindows> windows;
    std::unique_ptr<NotchOverlayController> controller;
};

TEST_F(OverlayWindowsTest, TheFirstFrameIsTheNotchsStripAndThePanelGetsItsRoomRightAfter)
{
    start();
    NotchPanel *panel = windows->panel();
    const QRect room = panelRoom();
    const QSizeF notch = controller->state().notchSize();
    ASSERT_GT(room.height(), notch.height() * 4) << "the open panel is much taller than the notch";

    // Before the first frame: the whole width, only the notch's height and a margin.
    EXPECT_EQ(panel->geometry().topLeft(), room.topLeft());
    EXPECT_EQ(panel->width(), room.width());
    EXPECT_GE(panel->height(), notch.height());
    EXPECT_LE(panel->height(), notch.height() + 20);

    // Nothing of the notch is cut off.
    const QImage strip = panel->grab().toImage();
    const QRegion painted = panel->rootView()->paintedRegion();
    ASSERT_TRUE(QRect(QPoint(), panel->size()).contains(painted.boundingRect()));

    // Once the first frame is out the window grows downwards to the panel's room; the notch
    // stays where it was.
    ASSERT_TRUE(testenv::waitUntil([&] { return panel->height() == room.height(); }));
    EXPECT_EQ(panel->geometry(), room);
    EXPECT_EQ(panel->rootView()->paintedRegion(), painted);
    EXPECT_EQ(panel->grab().toImage().copy(strip.rect()), strip);
}

TEST_F(OverlayWindowsTest, OpeningBeforeTheFirstFrameGetsTheWholeRoomAtOnce)
{
    start();
    const QRect room = panelRoom();
    controller->setExpanded(true, QStringLiteral("test"), false);
    ASSERT_TRUE(controller->state().isExpanded());
    EXPECT_EQ(windows->panel()->geometry(), room);
}

} // namespace
