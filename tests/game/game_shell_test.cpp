// The game and the shell together, wired as the app's start-up does: the panel stays open
// while a run plays and steps aside when the game pauses for a coding agent.
#include "app/notch_overlay_controller.h"
#include "app/overlay_fakes.h"
#include "core/live_activity.h"
#include "game_fixture.h"
#include "platform/appearance/fake_color_scheme.h"

namespace {

const QPoint kNotchCentre(720, 16);
const QPoint kFarAway(100, 700);

class GameShellTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        settings.setShowDock(false);
        controller = std::make_unique<NotchOverlayController>(windows, settings, center, quiet, clock, scheme);
        controller->gameIsPlaying = [this] { return game->isPlaying(); };
        QObject::connect(game.get(), &ZindleRun::stepAside, controller.get(), &NotchOverlayController::closeIdleGame);
        controller->start();
    }
    void TearDown() override
    {
        controller.reset();
        GameFixture::TearDown();
    }
    void openOn(Tab tab)
    {
        controller->state().setTab(tab);
        controller->handleMouse(PointerEventType::leftMouseDown, kNotchCentre);
        ASSERT_TRUE(controller->state().isExpanded());
    }
    void leave() { controller->handleMouse(PointerEventType::mouseMoved, kFarAway); }
    [[nodiscard]] bool expanded() { return controller->state().isExpanded(); }

    LiveActivityCenter center {clock};
    FakeOverlayWindows windows;
    FakeQuietProbe probe;
    QuietMonitor quiet {probe, clock};
    FakeColorScheme scheme;
    std::unique_ptr<NotchOverlayController> controller;
};

TEST_F(GameShellTest, ThePointerLeavingDoesNotCloseThePanelDuringARun)
{
    openOn(Tab::game);
    game->start();
    leave();
    clock.advance(2000);
    EXPECT_TRUE(expanded());

    // Once the run is over the usual close applies.
    game->pause(QStringLiteral("Paused"));
    leave();
    clock.advance(350);
    EXPECT_FALSE(expanded());

    // A run left playing does not hold another tool open.
    game->resume();
    openOn(Tab::calc);
    leave();
    clock.advance(350);
    EXPECT_FALSE(expanded());
}

TEST_F(GameShellTest, AnAgentAlertDuringARunCollapsesThePanelFromTheGame)
{
    openOn(Tab::game);
    game->start();
    game->claudeCalled(QStringLiteral("Claude needs your approval"));
    clock.advance(ZindleRun::stepAsideDelayMs - 1);
    EXPECT_TRUE(expanded());
    clock.advance(1);
    EXPECT_FALSE(expanded());
    DebugLog::flush();
    EXPECT_TRUE(logLines().contains(QStringLiteral("overlay: collapse (Claude needs you)")));

    // The user resumed in time: the panel stays.
    openOn(Tab::game);
    game->resume();
    game->pause(QStringLiteral("Paused"));
    game->resume();
    game->claudeCalled(QStringLiteral("Claude is waiting for you"));
    clock.advance(600);
    game->resume();
    clock.advance(2000);
    EXPECT_TRUE(expanded());

    // On another tool the step-aside leaves the panel alone.
    controller->state().setTab(Tab::calc);
    game->claudeCalled(QStringLiteral("Claude is waiting for you"));
    clock.advance(ZindleRun::stepAsideDelayMs);
    EXPECT_EQ(stepAsidePosts, 2);
    EXPECT_TRUE(expanded());
}

} // namespace
