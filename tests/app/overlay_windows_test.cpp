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

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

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

// With a compositor the window is unshaped but for its input, and a window manager that frames
// it by its outline alone (icewm) would take clicks over the whole room: closed, the window's
// outline is no more than the notch and its hit margins; open, the whole room.
TEST_F(OverlayWindowsTest, WithACompositorTheClosedWindowIsCutToTheNotchAndItsMargins)
{
    start();
    NotchPanel *panel = windows->panel();
    ASSERT_TRUE(testenv::waitUntil([&] { return panel->height() == panelRoom().height(); }));
    const QPoint origin = panel->pos();
    const auto outline = [&] { return panel->mask().translated(origin); };
    const QRect hit = controller->collapsedHitRect();
    const QRect notch = panel->rootView()->paintedRegion().boundingRect().translated(origin);

    EXPECT_TRUE(outline().contains(hit)) << "hover and clicks in the margins still reach the panel";
    EXPECT_TRUE(outline().contains(notch)) << "nothing of the notch is cut off";
    EXPECT_LE(outline().boundingRect().width(), hit.width() + 2);
    EXPECT_LE(outline().boundingRect().height(), hit.height() + 2);

    controller->setExpanded(true, QStringLiteral("test"), false);
    EXPECT_EQ(outline(), QRegion(panelRoom())) << "open, shadow and dock have the whole room";

    controller->setExpanded(false, QStringLiteral("test"), false);
    ASSERT_TRUE(testenv::waitUntil([&] { return panel->rootView()->isClosedAndStill(); }));
    EXPECT_EQ(outline().boundingRect(), hit.united(notch.adjusted(-1, -1, 1, 1)) & panelRoom());

    // A live activity widens the notch and its hit rectangle: the outline follows.
    center.setEntry(
        LiveActivityCenter::Source::media, Activity::Media {QStringLiteral("t"), QStringLiteral("a"), true});
    center.recompute();
    const QRect wide = controller->collapsedHitRect();
    ASSERT_GT(wide.width(), hit.width());
    ASSERT_TRUE(testenv::waitUntil([&] { return outline().contains(wide); }));
}

// Where no tray shows the app's menu, the notch does: a right click on the closed notch (its
// window, the zone over it) or on the open panel's notch asks for it there, and a hover open the
// click came before is dropped. The open panel's own right clicks are its
// pages', and the left button opens as ever.
TEST_F(OverlayWindowsTest, ARightClickOnTheNotchAsksForTheMenu)
{
    start();
    NotchPanel *panel = windows->panel();
    ASSERT_TRUE(testenv::waitUntil([&] { return panel->height() == panelRoom().height(); }));
    NotchDropZonePanel *zone = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *z = qobject_cast<NotchDropZonePanel *>(w); z && z->isVisible())
                zone = z;
        return zone != nullptr;
    }));
    QSignalSpy asked(windows.get(), &DesktopOverlayWindows::menuRequested);
    const auto press = [](QWidget *w, Qt::MouseButton button, QPoint global) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(w->mapFromGlobal(global)), QPointF(global), button, button,
            Qt::NoModifier);
        QCoreApplication::sendEvent(w->windowHandle(), &e);
    };
    const QPoint notch = controller->collapsedHitRect().center();
    const QPoint margin = controller->collapsedHitRect().bottomLeft() + QPoint(2, -1);

    struct Case
    {
        const char *what;
        QWidget *window;
        QPoint at;
    };
    for (const Case &c : {Case {"the zone over the notch", zone, notch}, Case {"the notch's margin", panel, margin}}) {
        controller->handleMouse(PointerEventType::mouseMoved, c.at);
        ASSERT_TRUE(controller->isOpenPending()) << c.what;
        asked.clear();
        press(c.window, Qt::RightButton, c.at);
        ASSERT_EQ(asked.size(), 1) << c.what;
        EXPECT_EQ(asked.first().first().toPoint(), c.at) << c.what;
        EXPECT_FALSE(controller->isOpenPending()) << c.what << ": the menu, not the panel";
        EXPECT_FALSE(controller->state().isExpanded()) << c.what;
    }

    press(zone, Qt::LeftButton, notch);
    ASSERT_TRUE(controller->state().isExpanded()) << "the left button opens the panel";
    asked.clear();
    press(panel, Qt::RightButton, panelRoom().center());
    EXPECT_EQ(asked.size(), 0) << "the open panel's pages have their own right clicks";
    // Open, the window manager may stack the active panel over the zone.
    press(zone, Qt::RightButton, notch);
    press(panel, Qt::RightButton, notch);
    EXPECT_EQ(asked.size(), 2) << "the notch of the open panel asks for it too";
    EXPECT_TRUE(controller->state().isExpanded());
}

} // namespace
