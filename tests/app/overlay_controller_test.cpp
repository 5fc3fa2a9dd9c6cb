/*
 * Drives the overlay controller with fake windows, a fake quiet probe and a hand-moved clock, and
 * checks when the notch panel opens, closes, hides and what it logs. A test prepares settings,
 * probe or environment, calls start(), then sends pointer events, shortcuts or hooks and advances
 * the clock, so delays elapse only at those advances. Results are read from the controller's
 * state, from what the fake windows recorded and from the overlay lines of the debug log.
 * Environment variables are read inside start() and again where hooks are scheduled, so they must
 * be set before those calls. Coordinates assume the fake's default 1440 by 900 screen, with the
 * notch centred on x 720.
 */
#include "app/launch_options.h"
#include "app/notch_overlay_controller.h"
#include "app/startup_hooks.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "core/shell_actions.h"
#include "overlay_fakes.h"
#include "platform/appearance/fake_color_scheme.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QPoint kNotchCentre(720, 16);
const QPoint kFarAway(100, 700);
// This is x 568: outside the plain hit rectangle, which begins at 622, but inside the one a live
// activity widens, which begins at 554. The same point therefore tells the two apart.
const QPoint kLeftOfNotch(720 - 92 - 60, 10); // 60 px left of the notch's edge

// Members are built in declaration order and destroyed in reverse. The store and login item must
// stay above the settings that take them, and the controller below the windows, settings, center,
// monitor, clock and scheme it is handed, so that it goes first.
class OverlayControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Several tests compare the whole list from overlayLines(), so each test needs a log with
        // no lines left over from another.
        logPath = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
        DebugLog::configureForTesting(logPath);
        settings.setShowDock(false);
    }
    // The log target is set through a static call and would outlive the fixture, so the path from
    // SetUp() is withdrawn here.
    void TearDown() override { DebugLog::configureForTesting(std::nullopt); }

    // With the launch options the environment asks for, as the app reads them.
    void start()
    {
        const LaunchOptions options = LaunchOptions::fromEnvironment();
        // Calling start() again replaces the controller with one whose state is new, while
        // settings, clock and fake windows carry on.
        controller = std::make_unique<NotchOverlayController>(windows, settings, center, quiet, clock, scheme,
            OverlayOptions {.pinnedOpen = options.pinExpanded, .backdrop = options.backdrop});
        controller->start();
    }
    // Returns the text after the "overlay: " tag of each log line, in file order. A line made of a
    // first word, a space and "overlay: collapse (esc)" yields "collapse (esc)". Other lines, and
    // the empty piece after the final newline, are skipped; a log that can't be opened yields an
    // empty list.
    QStringList overlayLines()
    {
        // The file is read back from disk, so buffered lines have to be written out first.
        DebugLog::flush();
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const int at = line.indexOf(' ');
            // The 1 skips the space after the first word and the 9 is the length of "overlay: ".
            if (at > 0 && line.mid(at + 1).startsWith("overlay: "))
                out << QString::fromUtf8(line.mid(at + 1 + 9));
        }
        return out;
    }
    void move(QPoint p) { controller->handleMouse(PointerEventType::mouseMoved, p); }
    void click(QPoint p) { controller->handleMouse(PointerEventType::leftMouseDown, p); }
    // A click needs no clock advance, unlike a hover. It logs "expand (unspecified)", which the
    // tests that compare log lines count on. The ASSERT leaves only this helper when it fails; the
    // calling test runs on.
    void openNow()
    {
        click(kNotchCentre);
        ASSERT_TRUE(controller->state().isExpanded());
    }
    // Widens the collapsed hit rectangle from x 622–818 to x 554–886 until the media entry is
    // cleared and the center recomputed.
    void showActivity()
    {
        center.setEntry(
            LiveActivityCenter::Source::media, Activity::Media {QStringLiteral("t"), QStringLiteral("a"), true});
        center.recompute();
    }

    QString logPath;
    ManualClock clock;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    LiveActivityCenter center {clock};
    FakeColorScheme scheme;
    FakeOverlayWindows windows;
    FakeQuietProbe probe;
    QuietMonitor quiet {probe, clock};
    std::unique_ptr<NotchOverlayController> controller;
    ShellActions shell;
};

TEST_F(OverlayControllerTest, StartLaysOutTheWindowsAndTheState)
{
    start();
    // Each rectangle is centred on x 720. The panel window is 56 px wider than the 950 px panel,
    // 28 on each side: 720 - 1006 / 2 = 217.
    EXPECT_EQ(windows.panelFrame, QRect(217, 0, 1006, 426));
    EXPECT_EQ(windows.notchFrame, QRect(628, 0, 185, 32));
    // The collapsed pointer region is the notch plus 6 px left and right and 4 px below: 628 - 6 =
    // 622, 185 + 12 = 197, 32 + 4 = 36.
    EXPECT_EQ(windows.pointerRegion, QRect(622, 0, 197, 36));
    EXPECT_TRUE(windows.front);
    EXPECT_EQ(controller->state().notchSize(), QSizeF(185, 32));
    EXPECT_EQ(controller->state().panelSize(), QSizeF(950, 340));
    EXPECT_TRUE(controller->state().isSimulated());
}

TEST_F(OverlayControllerTest, ThePanelToneFollowsGlassTheAppearanceSettingAndTheDesktop)
{
    using A = AppSettings::Appearance;
    using P = ColorSchemePreference;
    const struct
    {
        bool glass;
        A appearance;
        P desktop;
        PanelTone tone;
    } cases[] = {
        {false, A::light, P::Light, PanelTone::dark}, // without glass the setting does nothing
        {false, A::system, P::Light, PanelTone::dark},
        {true, A::light, P::Dark, PanelTone::light},
        {true, A::dark, P::Light, PanelTone::dark},
        {true, A::system, P::Light, PanelTone::light},
        {true, A::system, P::Dark, PanelTone::dark},
        {true, A::system, P::NoPreference, PanelTone::dark},
    };
    // The decision is a static function of three inputs, so the table needs no running controller;
    // the second half checks that the running one applies it.
    for (const auto &c : cases)
        EXPECT_EQ(NotchOverlayController::panelTone(c.glass, c.appearance, c.desktop), c.tone)
            << c.glass << " " << int(c.appearance) << " " << int(c.desktop);

    // Applied at start, then on each change of the glass style, the setting and the desktop.
    settings.setGlassPanel(true);
    settings.setAppearance(A::system);
    // Set before start(), so the first tone recorded already has to reflect the desktop.
    scheme.set(P::Dark);
    start();
    EXPECT_EQ(scheme.starts(), 1);
    // Calling last() on an empty list is not allowed, so the test stops here if no tone was
    // recorded.
    ASSERT_FALSE(windows.tones.isEmpty());
    EXPECT_EQ(windows.tones.last(), PanelTone::dark);
    scheme.set(P::Light);
    EXPECT_EQ(windows.tones.last(), PanelTone::light);
    settings.setAppearance(A::dark);
    EXPECT_EQ(windows.tones.last(), PanelTone::dark);
    settings.setAppearance(A::system);
    EXPECT_EQ(windows.tones.last(), PanelTone::light);
    settings.setGlassPanel(false);
    EXPECT_EQ(windows.tones.last(), PanelTone::dark);
    // The desktop was left on Light above, so it goes to Dark first to make the step to Light a
    // real change. With glass on, that step would end in the light tone.
    scheme.set(P::Dark);
    scheme.set(P::Light);
    EXPECT_EQ(windows.tones.last(), PanelTone::dark) << "glass off stays dark";
}

TEST_F(OverlayControllerTest, HoverOpensAfterTheDelayAndLaterMovesDoNotRestartIt)
{
    start();
    move(kNotchCentre);
    clock.advance(150);
    move(kNotchCentre + QPoint(3, 0));
    // 210 ms have passed since the first move but only 60 since the second. Had the second move
    // restarted the delay, the panel would still be closed.
    clock.advance(60);
    EXPECT_TRUE(controller->state().isExpanded());
    EXPECT_TRUE(windows.calls.contains(QStringLiteral("activate+focus")));
    // Open, the region is the 950 by 340 panel plus 10 px on each side and 12 below.
    EXPECT_EQ(windows.pointerRegion, QRect(235, 0, 970, 352));
}

TEST_F(OverlayControllerTest, LeavingBeforeTheDelayCancelsAndTheNextHoverStartsAFullDelay)
{
    start();
    move(kNotchCentre);
    clock.advance(150);
    move(kFarAway);
    EXPECT_FALSE(controller->isOpenPending());
    move(kNotchCentre);
    // 300 ms have passed since the first hover but 150 since this one. The panel is still closed,
    // so the time before leaving doesn't count; 60 ms more completes the new delay.
    clock.advance(150);
    EXPECT_FALSE(controller->state().isExpanded());
    clock.advance(60);
    EXPECT_TRUE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, CollapsedRectangleMarginsAndTheWidenedRectangleWhileAnActivityShows)
{
    start();
    struct Case
    {
        QPoint p;
        bool live;
        bool opens;
    };
    // Points come in pairs on either side of an edge: the region covers x 622 to 818 and y 0 to
    // 35. An opening point comes first or follows one that was outside, so no opening case starts
    // with the pointer already inside. The last two rows use the same point and differ only by the
    // activity.
    const Case cases[] = {
        {QPoint(622, 5), false, true},
        {QPoint(621, 5), false, false},
        {QPoint(818, 5), false, true},
        {QPoint(819, 5), false, false},
        {QPoint(700, 35), false, true},
        {QPoint(700, 36), false, false},
        {kLeftOfNotch, false, false},
        {kLeftOfNotch, true, true},
    };
    for (const auto &c : cases) {
        // All cases share one controller, so the panel is closed and the activity cleared before
        // the next move; otherwise a case would inherit the result of the one before.
        controller->setExpanded(false, QStringLiteral("test"), true);
        center.setEntry(LiveActivityCenter::Source::media, std::nullopt);
        center.recompute();
        if (c.live)
            showActivity();
        move(c.p);
        clock.advance(250);
        EXPECT_EQ(controller->state().isExpanded(), c.opens) << c.p.x() << "," << c.p.y() << " live " << c.live;
    }
    // The pointer region follows the activity while collapsed.
    controller->setExpanded(false, QStringLiteral("test"), true);
    // The last case left its activity showing, which adds 68 px on each side: 622 - 68 = 554 and
    // 197 + 136 = 333.
    EXPECT_EQ(windows.pointerRegion, QRect(554, 0, 333, 36));
    center.setEntry(LiveActivityCenter::Source::media, std::nullopt);
    center.recompute();
    EXPECT_EQ(windows.pointerRegion, QRect(622, 0, 197, 36));
}

TEST_F(OverlayControllerTest, ClickOpensAtOnceAndOnTodayWhileAMeetingShows)
{
    start();
    // Starts on another tool, so that finding Today afterwards can only come from the click.
    controller->state().setTab(Tab::notes);
    center.setEntry(
        LiveActivityCenter::Source::meeting, Activity::Meeting {QStringLiteral("m"), clock.now().addSecs(60)});
    center.recompute();
    click(kNotchCentre);
    EXPECT_TRUE(controller->state().isExpanded());
    EXPECT_EQ(controller->state().tab(), Tab::today);
}

TEST_F(OverlayControllerTest, DuringACallHoverIsBlockedButAClickStillOpens)
{
    probe.camera = true;
    start();
    ASSERT_TRUE(quiet.cameraBusyElsewhere());
    move(kNotchCentre);
    // Far longer than the hover delay, so a closed panel means the hover was refused and not
    // merely still waiting.
    clock.advance(1000);
    EXPECT_FALSE(controller->state().isExpanded());
    click(kNotchCentre);
    EXPECT_TRUE(controller->state().isExpanded());

    controller->setExpanded(false, QStringLiteral("test"), true);
    // The camera is still running here; only the setting changes, and the same hover now opens the
    // panel.
    settings.setQuietDuringCalls(false);
    move(kNotchCentre);
    clock.advance(250);
    EXPECT_TRUE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, LeavingTheOpenPanelClosesAfterTheDelayUnlessThePointerComesBack)
{
    start();
    openNow();
    move(kFarAway);
    // The closing delay is 350 ms. Coming back after 300 cancels it, since the panel is still open
    // 800 ms after the first exit. The second exit then gets a full delay: open at 349, closed at
    // 350.
    clock.advance(300);
    move(QPoint(400, 200)); // back inside the open panel
    clock.advance(500);
    EXPECT_TRUE(controller->state().isExpanded());
    move(kFarAway);
    clock.advance(349);
    EXPECT_TRUE(controller->state().isExpanded());
    clock.advance(1);
    EXPECT_FALSE(controller->state().isExpanded());
    EXPECT_EQ(windows.pointerRegion, QRect(622, 0, 197, 36));
    // The plain form means the keyboard goes back to where it was before the panel took it.
    EXPECT_EQ(windows.calls.last(), QStringLiteral("deactivate"));
    EXPECT_EQ(overlayLines(),
        (QStringList {QStringLiteral("expand (unspecified)"), QStringLiteral("collapse (mouse left)")}));
}

TEST_F(OverlayControllerTest, ClickOutsideEscapeAndCloseButtonCloseWithTheirReasons)
{
    start();
    openNow();
    // Right of the open region, which ends at x 1204, and below it.
    click(QPoint(1300, 600));
    EXPECT_FALSE(controller->state().isExpanded());
    openNow();
    // The result tells the caller whether the key was used: true when it closed the panel, false
    // when there was nothing to close.
    EXPECT_TRUE(controller->handleEscape());
    EXPECT_FALSE(controller->state().isExpanded());
    EXPECT_FALSE(controller->handleEscape()); // collapsed: the key passes on
    openNow();
    controller->state().collapse();
    EXPECT_FALSE(controller->state().isExpanded());
    EXPECT_EQ(overlayLines(),
        (QStringList {QStringLiteral("expand (unspecified)"), QStringLiteral("collapse (click outside)"),
            QStringLiteral("expand (unspecified)"), QStringLiteral("collapse (esc)"),
            QStringLiteral("expand (unspecified)"), QStringLiteral("collapse (close button)")}));
    // Only the click put the keyboard somewhere: the other closes hand it back.
    const QStringList closes = windows.calls.filter(QStringLiteral("deactivate"));
    // The filter matches substrings, so it also picks up the form with "keyboard left" and leaves
    // out both "activate" forms.
    EXPECT_EQ(closes,
        (QStringList {
            QStringLiteral("deactivate, keyboard left"), QStringLiteral("deactivate"), QStringLiteral("deactivate")}));
}

TEST_F(OverlayControllerTest, NothingClosesByPointerDuringAHeadsUpOrAKeyboardOpenButEscapeDoes)
{
    start();
    // Heads-up: opens without focus on Today and survives the pointer leaving.
    controller->showMeetingHeadsUp();
    EXPECT_TRUE(controller->state().isExpanded());
    EXPECT_EQ(controller->state().tab(), Tab::today);
    // No "+focus": a panel that opens by itself must not take the keyboard from what the user is
    // typing in.
    EXPECT_EQ(windows.calls.last(), QStringLiteral("activate"));
    move(kFarAway);
    clock.advance(1000);
    EXPECT_TRUE(controller->state().isExpanded());
    // move() reaches only the controller. The position the windows report is a separate value and
    // has to be set as well.
    windows.pointer = kFarAway;
    // Together with the 1000 ms above this makes 12 seconds, the length of the heads-up; the log
    // line checked below names its end as the reason for closing.
    clock.advance(11000);
    EXPECT_FALSE(controller->state().isExpanded());

    // Keyboard open.
    controller->openFromShortcut(std::nullopt);
    EXPECT_TRUE(controller->openedByKeyboard());
    move(kFarAway);
    clock.advance(1000);
    EXPECT_TRUE(controller->state().isExpanded());
    EXPECT_TRUE(controller->handleEscape());
    // Closing clears the keyboard mark, so it doesn't carry over to the next opening.
    EXPECT_FALSE(controller->openedByKeyboard());
    const QStringList lines = overlayLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("collapse (meeting heads-up ended)")));
    EXPECT_EQ(lines.last(), QStringLiteral("collapse (esc)"));
}

TEST_F(OverlayControllerTest, AClickInsideDuringAHeadsUpKeepsThePanelOpenPastTwelveSeconds)
{
    start();
    controller->showMeetingHeadsUp();
    click(QPoint(400, 200));
    windows.pointer = QPoint(400, 200);
    clock.advance(13000);
    EXPECT_TRUE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, PinnedPanelIgnoresThePointerButNotEscape)
{
    qputenv("PERCHKIT_PIN_EXPANDED", "1");
    start();
    // The options were taken over in start(), so the panel stays pinned, while later tests in this
    // process no longer see the variable.
    qunsetenv("PERCHKIT_PIN_EXPANDED");
    openNow();
    move(kFarAway);
    // Still outside, so this second move adds no log line. The three lines expected below come
    // from the first exit, the click, and the exit after the pointer has been back on the notch.
    move(kFarAway + QPoint(5, 5));
    click(kFarAway);
    clock.advance(2000);
    EXPECT_TRUE(controller->state().isExpanded());
    // What would have closed it is logged as seen and left alone: once per time the pointer goes
    // out, and for every click outside.
    move(kNotchCentre);
    move(kFarAway);
    const QStringList kept = overlayLines().filter(QStringLiteral("stays open"));
    EXPECT_EQ(kept,
        (QStringList {QStringLiteral("stays open, pinned (mouse left)"),
            QStringLiteral("stays open, pinned (click outside)"), QStringLiteral("stays open, pinned (mouse left)")}));
    EXPECT_TRUE(controller->handleEscape());
    EXPECT_FALSE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, FileDragsOpenTheShelfOnlyWhenItIsEnabled)
{
    start();
    controller->handleFileDrag();
    EXPECT_TRUE(controller->state().isExpanded());
    EXPECT_EQ(controller->state().tab(), Tab::shelf);
    controller->handleMouse(PointerEventType::leftMouseDragged, kFarAway); // a drag never closes
    clock.advance(1000);
    EXPECT_TRUE(controller->state().isExpanded());
    controller->setExpanded(false, QStringLiteral("test"), true);
    // Leaves the shelf first, so that a refused drag which still switched the tool would show.
    controller->state().setTab(Tab::notes);
    settings.setEnabled(Tab::shelf, false);
    controller->handleFileDrag();
    EXPECT_FALSE(controller->state().isExpanded());
    EXPECT_EQ(controller->state().tab(), Tab::notes);
}

TEST_F(OverlayControllerTest, ClicksRightAfterTheAppsOwnSyntheticClicksAreIgnored)
{
    start();
    qint64 until = clock.monotonicMs() + 500;
    // The callback returns a time on the monotonic clock and captures the variable by reference,
    // so assigning a new value below opens a second window without setting the callback again.
    controller->ignoreClicksUntil = [&] { return until; };
    click(kNotchCentre);
    EXPECT_FALSE(controller->state().isExpanded());
    // The limit itself is outside the window: a click at exactly now + 500 counts again.
    clock.advance(500);
    click(kNotchCentre);
    EXPECT_TRUE(controller->state().isExpanded());
    until = clock.monotonicMs() + 500;
    // Without the window this click outside would close the panel.
    click(kFarAway);
    EXPECT_TRUE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, ShortcutsToggleAndSwitchTools)
{
    start();
    // The outcome depends on the state: closed opens on the tool, open on another tool switches,
    // open on the same tool closes. A disabled tool does nothing.
    controller->openFromShortcut(Tab::calc);
    EXPECT_TRUE(controller->state().isExpanded());
    EXPECT_EQ(controller->state().tab(), Tab::calc);
    controller->openFromShortcut(Tab::notes); // switches in place
    EXPECT_TRUE(controller->state().isExpanded());
    EXPECT_EQ(controller->state().tab(), Tab::notes);
    controller->openFromShortcut(Tab::notes); // same tool closes
    EXPECT_FALSE(controller->state().isExpanded());
    settings.setEnabled(Tab::music, false);
    controller->openFromShortcut(Tab::music);
    EXPECT_FALSE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, NotificationsOpenOnFocusUnlessQuietForACall)
{
    start();
    controller->showFinishedTimer();
    EXPECT_TRUE(controller->state().isExpanded());
    EXPECT_EQ(controller->state().tab(), Tab::focus);
    controller->setExpanded(false, QStringLiteral("test"), true);

    probe.camera = true;
    // Changing the fake's field tells nobody, so the monitor is made to read the camera again.
    quiet.refresh();
    controller->showFinishedTimer();
    EXPECT_FALSE(controller->state().isExpanded());
    // Showing focus on request isn't held back by a call; only the timer's own notification is.
    controller->revealFocus();
    EXPECT_TRUE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, AssigningANotchSettingRebuildsTheNotch)
{
    start();
    ASSERT_TRUE(controller->geometry());
    // The screen has no notch of its own: without the drawn one there is none.
    settings.setSimulateNotch(false);
    // The setting takes effect by itself, with no call to rebuild() from here.
    EXPECT_FALSE(controller->geometry());
    settings.setSimulateNotch(true);
    EXPECT_TRUE(controller->geometry());
}

TEST_F(OverlayControllerTest, FullScreenHidesAndClosesThenShowsAgain)
{
    settings.setHideInFullScreen(true);
    start();
    openNow();
    probe.fullScreen = true;
    // Announces the change, which makes the monitor ask the probe again. The way back below sends
    // no such signal and relies on the clock.
    probe.activate();
    EXPECT_TRUE(controller->hiddenForFullScreen());
    EXPECT_FALSE(controller->state().isExpanded());
    EXPECT_FALSE(windows.front);
    // Ignored while hidden.
    click(kNotchCentre);
    controller->setExpanded(true, QStringLiteral("x"), true);
    EXPECT_FALSE(controller->state().isExpanded());
    probe.fullScreen = false;
    clock.advance(2000); // the periodic re-check
    EXPECT_FALSE(controller->hiddenForFullScreen());
    EXPECT_TRUE(windows.front);
    // The collapse is logged before the hiding. The click and the setExpanded() call made while
    // hidden leave no line at all.
    EXPECT_EQ(overlayLines(),
        (QStringList {QStringLiteral("expand (unspecified)"), QStringLiteral("collapse (full screen)"),
            QStringLiteral("hidden for full screen"), QStringLiteral("back after full screen")}));
}

TEST_F(OverlayControllerTest, AWindowMappedUnderARestingPointerDoesNotOpen)
{
    settings.setHideInFullScreen(true);
    start();
    probe.fullScreen = true;
    probe.activate();
    probe.fullScreen = false;
    clock.advance(2000);
    ASSERT_FALSE(controller->hiddenForFullScreen());
    // The notch comes back under the pointer: the windows report an arrival, nothing moved.
    controller->handleMouse(PointerEventType::entered, kNotchCentre);
    clock.advance(1000);
    EXPECT_FALSE(controller->isOpenPending());
    EXPECT_FALSE(controller->state().isExpanded());
    // One pixel of real movement is enough to start the ordinary hover delay.
    move(kNotchCentre + QPoint(1, 0));
    clock.advance(250);
    EXPECT_TRUE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, FullScreenDuringACallHidesOnlyTheSimulatedNotch)
{
    probe.camera = true;
    start();
    probe.fullScreen = true;
    probe.activate();
    EXPECT_TRUE(controller->hiddenForFullScreen());
    // The full-screen window is still there. The hide setting is not turned on in this test, so
    // the end of the call alone brings the notch back.
    probe.camera = false;
    probe.activate();
    EXPECT_FALSE(controller->hiddenForFullScreen());
}

TEST_F(OverlayControllerTest, ScreenChangesMoveTheSameWindowsAndNoScreenHidesThem)
{
    start();
    windows.screenList = {{QStringLiteral("A"), QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)}};
    controller->rebuild();
    EXPECT_EQ(windows.createCount, 1);
    EXPECT_EQ(windows.notchFrame, QRect(420, 0, 185, 32));
    EXPECT_EQ(controller->state().panelSize(), QSizeF(760, 340));
    windows.screenList.clear();
    controller->rebuild();
    EXPECT_FALSE(windows.front);
    // With no screen the hit rectangle is a null QRect, which contains no point, so the move to
    // where the notch was starts nothing.
    EXPECT_EQ(controller->collapsedHitRect(), QRect());
    move(QPoint(512, 10));
    clock.advance(1000);
    EXPECT_FALSE(controller->state().isExpanded());
    settings.setSimulateNotch(false);
    windows.screenList = {{QStringLiteral("A"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}};
    controller->rebuild();
    EXPECT_FALSE(controller->geometry());
    settings.setSimulateNotch(true);
    controller->rebuild();
    EXPECT_TRUE(windows.front);
    EXPECT_EQ(windows.createCount, 1);
}

TEST_F(OverlayControllerTest, AScreenRemovedWhileOpenHidesThePanelAndAReturningScreenWorksAsBefore)
{
    start();
    // A copy, because the fake's own list is cleared next and has to be put back later.
    const QList<ScreenInfo> screens = windows.screenList;
    openNow();
    windows.screenList.clear();
    controller->rebuild();
    EXPECT_FALSE(windows.front);
    EXPECT_EQ(controller->expandedHitRect(), QRect());
    // Pointer, clicks and keys with no screen neither crash nor bring the panel back.
    windows.pointer = kFarAway;
    move(kFarAway);
    click(kFarAway);
    clock.advance(2000);
    controller->handleEscape();
    EXPECT_FALSE(windows.front);

    windows.screenList = screens;
    controller->rebuild();
    EXPECT_TRUE(windows.front);
    EXPECT_EQ(windows.createCount, 1);
    EXPECT_FALSE(controller->state().isExpanded());
    move(kNotchCentre);
    clock.advance(250);
    EXPECT_TRUE(controller->state().isExpanded());
    move(kFarAway);
    clock.advance(400);
    EXPECT_FALSE(controller->state().isExpanded());
}

TEST_F(OverlayControllerTest, StartExpandedHookOpensOnTheNamedToolOrTheCurrentOne)
{
    struct Case
    {
        const char *expanded;
        const char *tab;
        bool opens;
        Tab expect;
    };
    const Case cases[] = {
        {"1", "calc", true, Tab::calc}, {"1", "Calc", true, Tab::dashboard}, {"true", "calc", false, Tab::dashboard}};
    // Each round starts a new controller on the same clock, so the tool is back on the dashboard.
    // "Calc" doesn't match a tool by its exact spelling and opens on that one; "true" doesn't
    // count as set, so neither the opening nor the tool applies.
    for (const auto &c : cases) {
        qputenv("PERCHKIT_START_EXPANDED", c.expanded);
        qputenv("PERCHKIT_START_TAB", c.tab);
        start();
        StartupHooks::schedule(*controller, clock, LaunchOptions::fromEnvironment(), shell);
        clock.advance(599);
        EXPECT_FALSE(controller->state().isExpanded());
        clock.advance(1);
        EXPECT_EQ(controller->state().isExpanded(), c.opens) << c.expanded << " " << c.tab;
        EXPECT_EQ(controller->state().tab(), c.expect) << c.tab;
    }
    qunsetenv("PERCHKIT_START_EXPANDED");
    qunsetenv("PERCHKIT_START_TAB");
}

// The tools' hooks reach the table in any order; it arms them with the shell's own, by delay,
// and those due at the same moment in the table's order.
TEST_F(OverlayControllerTest, HooksFireByDelayAndThoseDueTogetherInTheTablesOrder)
{
    using StartupHooks::Hook;
    qputenv("PERCHKIT_OPEN_SETTINGS", "focus");
    qputenv("PERCHKIT_START_EXPANDED", "1");
    start();
    QStringList fired;
    shell.showSettingsPage = [&fired](const QString &page) { fired << QStringLiteral("settings ") + page; };
    // Opening is done by the controller itself and has no recorded action, so its place in the
    // order, and its 600 ms, are seen through the state's signal.
    QObject::connect(&controller->state(), &NotchState::isExpandedChanged, controller.get(),
        [&] { fired << QStringLiteral("expanded at %1").arg(clock.monotonicMs()); });
    const auto record = [&fired](Hook hook, const char *name) {
        return StartupHooks::Action {hook, [&fired, name] { fired << QString::fromLatin1(name); }};
    };
    // The actions are passed in a different order from the one expected below, so a result that
    // merely repeated this list would fail.
    StartupHooks::schedule(*controller, clock, LaunchOptions::fromEnvironment(), shell,
        {record(Hook::permission, "permission"), record(Hook::openWrapped, "open wrapped"),
            record(Hook::convert, "convert"), record(Hook::convertFile, "convert file"),
            record(Hook::stopPort, "stop port"), record(Hook::wrappedOut, "wrapped out"),
            record(Hook::testShare, "share")});
    qunsetenv("PERCHKIT_OPEN_SETTINGS");
    qunsetenv("PERCHKIT_START_EXPANDED");
    clock.advance(4499);
    EXPECT_FALSE(fired.contains(QStringLiteral("open wrapped")));
    clock.advance(1);
    EXPECT_EQ(fired,
        (QStringList {QStringLiteral("expanded at 600"), QStringLiteral("stop port"), QStringLiteral("permission"),
            QStringLiteral("convert"), QStringLiteral("convert file"), QStringLiteral("settings focus"),
            QStringLiteral("share"), QStringLiteral("wrapped out"), QStringLiteral("open wrapped")}));
}

// The card hook ends the run: a hook due with it but after it in the table never runs.
TEST_F(OverlayControllerTest, NoHookRunsAfterTheOneThatEndsTheRun)
{
    using StartupHooks::Hook;
    start();
    QStringList fired;
    const auto record = [&fired](Hook hook, const char *name) {
        return StartupHooks::Action {hook, [&fired, name] { fired << QString::fromLatin1(name); }};
    };
    StartupHooks::schedule(*controller, clock, LaunchOptions::fromEnvironment(), shell,
        {record(Hook::permission, "permission"), record(Hook::testCard, "card"), record(Hook::stopPort, "stop port")});
    // Uses the table's own delay for the card hook, so the test keeps to that moment if the delay
    // changes.
    clock.advance(StartupHooks::delayMs(Hook::testCard));
    EXPECT_EQ(fired, (QStringList {QStringLiteral("stop port"), QStringLiteral("card")}));
}

TEST_F(OverlayControllerTest, TestHoverHookOpensClosesAndQuits)
{
    qputenv("PERCHKIT_TEST_HOVER", "1");
    start();
    StartupHooks::schedule(*controller, clock, LaunchOptions::fromEnvironment(), shell);
    qunsetenv("PERCHKIT_TEST_HOVER");
    bool quit = false;
    // Replaced after scheduling but before the clock moves; the hook uses whatever is set when it
    // fires.
    controller->quitApplication = [&] { quit = true; };
    // The checks fall at 3300, 5000 and 7000 ms after scheduling: open by hover, reopened on
    // focus, and quit requested.
    clock.advance(3300);
    EXPECT_TRUE(controller->state().isExpanded());
    clock.advance(1700);
    // Closed by "test reset", then reopened on focus by the posted timer notification.
    EXPECT_EQ(controller->state().tab(), Tab::focus);
    clock.advance(2000);
    EXPECT_TRUE(quit);
    const QStringList lines = overlayLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("collapse (test reset)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("expand (timer finished)")));
}

} // namespace
