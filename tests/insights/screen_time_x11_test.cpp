// Screen time on a real X server with a window manager: windows of another process are credited
// to their desktop entries; our panel is looked through to the app that was in front, and time in
// our Settings window is credited to nobody.
#include "insights/screen_time_tracker.h"
#include "platform/files/quit_saves.h"

#include "platform/activity/fake_activity.h"
#include "platform/activity/x11_activity.h"
#include "platform/clock/manual_clock.h"
#include "platform/x11/x11_event_watcher.h"
#include "platform/x11/x11_support.h"
#include "platform/x11/xcb_helpers.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

void activate(WId window)
{
    QProcess::execute(QStringLiteral("wmctrl"),
        {QStringLiteral("-i"), QStringLiteral("-a"), QStringLiteral("0x%1").arg(window, 8, 16, QLatin1Char('0'))});
}

// The window holding the keyboard, as the X server has it.
WId inputFocus()
{
    static xcb_connection_t *const c = Xcb::connect();
    if (!c)
        return 0;
    auto *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const WId focus = r ? r->focus : 0;
    free(r);
    return focus;
}

// Whether window comes to hold the keyboard with the window manager naming it active. The
// property alone can mislead: the window manager leaves it naming a window that went away, and a
// helper started next may get that very id for its own window.
bool becomesActive(WId window)
{
    return testenv::waitUntil([&] { return inputFocus() == window && X11::activeWindow() == window; }, 5000);
}

QString currentId(const ScreenTimeTracker &t)
{
    return t.current() ? t.current()->id : QStringLiteral("(none)");
}

// Two windows of another process, HelperOne and HelperTwo, each with a desktop entry.
struct Helper
{
    testenv::ChildProcess process;
    WId one = 0;
    WId two = 0;

    Helper()
    {
        const QString data = testenv::freshDir(QStringLiteral("xdg-data"));
        for (const char *name : {"One", "Two"})
            testenv::writeFile(data + QStringLiteral("/applications/org.example.Helper%1.desktop").arg(name),
                QStringLiteral("[Desktop Entry]\nType=Application\nName=Helper %1\nStartupWMClass=Helper%1\n")
                    .arg(name)
                    .toUtf8());
        qputenv("XDG_DATA_DIRS", data.toUtf8());
        process.start(QStringLiteral(VELMORA_WINDOW_HELPER),
            {QStringLiteral("helper-one:HelperOne"), QStringLiteral("helper-two:HelperTwo")});
        QStringList ids;
        if (process.waitForStarted())
            while (ids.size() < 2 && process.waitForReadyRead(5000))
                while (process.canReadLine())
                    ids << QString::fromLatin1(process.readLine()).trimmed();
        if (ids.size() == 2) {
            one = ids.at(0).toULongLong(nullptr, 16);
            two = ids.at(1).toULongLong(nullptr, 16);
        }
        // The ids come before the window manager has taken the windows: until it has, an
        // activation may find nothing to activate.
        if (!testenv::waitUntil([&] { return managed(one) && managed(two); }, 5000))
            one = two = 0;
    }
    ~Helper()
    {
        process.kill();
        process.waitForFinished();
        // Gone from the window manager too, before the next helper's windows (which may get the
        // same ids) are looked for.
        testenv::waitUntil([&] { return !managed(one) && !managed(two); }, 5000);
    }
    static bool managed(WId window) { return window && X11::clientStacking().contains(window); }
};

// A window of ours that keeps out of the taskbar, as the panel does.
struct PanelWindow : QWidget
{
    PanelWindow()
    {
        setWindowTitle(QStringLiteral("panel"));
        resize(200, 100);
        X11::prepareOverlayWindow(winId());
        show();
    }
};

// The tracker over the X server's active window, on a manual clock.
struct Tracking
{
    X11EventWatcher watcher;
    X11FrontAppSource front {QStringLiteral("velmora"), Clock::system()};
    ManualClock clock;
    FakeIdleSource idle;
    FakeDisplayPower display;
    QuitSaves quit;
    ScreenTimeTracker tracker {ScreenTimeTracker::dayFileOnDisk(testenv::freshDir(QStringLiteral("st")), clock.now()),
        quit, {clock, front, idle, display}};

    Tracking()
    {
        QObject::connect(&watcher, &X11EventWatcher::activeWindowChanged, &front, &X11FrontAppSource::refresh);
        tracker.start();
    }
};

} // namespace

TEST(ScreenTimeX11, CreditsOtherProcessesWindowsToTheirEntries)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    Helper helper;
    ASSERT_TRUE(helper.one && helper.two);
    const WId one = helper.one;
    const WId two = helper.two;

    // The panel keeps out of the taskbar, as the app's own does; Settings is a window like any.
    PanelWindow own;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Velmora Settings"));
    settings.resize(300, 200);
    settings.move(400, 300);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));

    Tracking t;
    X11FrontAppSource &front = t.front;
    ManualClock &clock = t.clock;
    ScreenTimeTracker &tracker = t.tracker;

    activate(one);
    ASSERT_TRUE(becomesActive(one));
    ASSERT_TRUE(
        testenv::eventuallyEq([&] { return currentId(tracker); }, QStringLiteral("org.example.HelperOne"), 5000));
    EXPECT_EQ(tracker.current()->name, QStringLiteral("Helper One"));
    clock.advanceSeconds(15);

    // Told of our window becoming active (the tracker hears the same signal first); the window
    // manager may make no window active on the way.
    bool oursReported = false;
    bool ownWindowReported = false;
    QObject::connect(&front, &FrontAppSource::frontChanged, &own, [&] {
        const auto f = front.frontmost();
        oursReported = oursReported || (f && f->ours && !f->ownWindow);
        ownWindowReported = ownWindowReported || (f && f->ours && f->ownWindow);
    });
    activate(own.winId());
    ASSERT_TRUE(testenv::waitUntil([&] { return oursReported; }, 5000));
    EXPECT_EQ(currentId(tracker), QStringLiteral("org.example.HelperOne"));
    clock.advanceSeconds(15);

    // From the panel into Settings: this program is in front now.
    activate(settings.winId());
    ASSERT_TRUE(testenv::waitUntil([&] { return ownWindowReported; }, 5000));
    // The source reads the window manager's state when asked: the tracker may have read it a
    // moment before Settings became active, and then hears the change that follows. The clock
    // stands still meanwhile, so no handover can end the session.
    EXPECT_TRUE(testenv::eventuallyEq([&] { return currentId(tracker); }, QStringLiteral("(none)"), 5000))
        << "at once, with no wait for a handover";
    clock.advanceSeconds(20);

    activate(two);
    ASSERT_TRUE(becomesActive(two));
    ASSERT_TRUE(
        testenv::eventuallyEq([&] { return currentId(tracker); }, QStringLiteral("org.example.HelperTwo"), 5000));
    clock.advanceSeconds(15);
    tracker.flush();

    QHash<QString, double> seconds;
    for (const AppUsage &a : tracker.today())
        seconds.insert(a.id, a.seconds);
    EXPECT_EQ(seconds.size(), 2);
    EXPECT_DOUBLE_EQ(seconds.value(QStringLiteral("org.example.HelperOne")), 30) << "Settings' 20 s went to nobody";
    EXPECT_DOUBLE_EQ(tracker.longestSessionSeconds(), 30) << "the peek at our panel cut no session";
    EXPECT_DOUBLE_EQ(seconds.value(QStringLiteral("org.example.HelperTwo")), 15);
}

// The app in front when screen time starts is named once the desktop entries are in, which the
// start does not wait for: all its time, from the first second, is one row under its entry.
TEST(ScreenTimeX11, TheWindowInFrontAtStartIsOneRowWhileTheEntriesAreRead)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    Helper helper;
    ASSERT_TRUE(helper.one);
    activate(helper.one);
    ASSERT_TRUE(becomesActive(helper.one));
    {
        X11FrontAppSource probe {QStringLiteral("velmora"), Clock::system()};
        ASSERT_TRUE(testenv::waitUntil([&] {
            const auto f = probe.frontmost();
            return f && f->window == helper.one;
        }));
    }

    Tracking t;
    const std::optional<FrontApp> atStart = t.front.frontmost();
    ASSERT_TRUE(atStart && atStart->pending) << "the entries are still being read";
    EXPECT_EQ(atStart->window, helper.one);
    t.clock.advanceSeconds(20); // a step on the way: nothing credited yet, nothing lost
    ASSERT_TRUE(
        testenv::eventuallyEq([&] { return currentId(t.tracker); }, QStringLiteral("org.example.HelperOne"), 5000));
    t.clock.advanceSeconds(10);
    t.tracker.flush();
    ASSERT_EQ(t.tracker.today().size(), 1);
    EXPECT_EQ(t.tracker.today().first().id, QStringLiteral("org.example.HelperOne"));
    EXPECT_DOUBLE_EQ(t.tracker.today().first().seconds, 30);
    EXPECT_DOUBLE_EQ(t.tracker.longestSessionSeconds(), 30) << "one session from the start";
}

// A heads-up opens our panel while the screen is locked and takes the keyboard; at the unlock
// the panel still holds it, and the app whose window it took it from is timed from then on.
TEST(ScreenTimeX11, AnUnlockWithThePanelHoldingTheKeyboardTimesTheAppBehindIt)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    Helper helper;
    ASSERT_TRUE(helper.one);
    PanelWindow panel;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    Tracking t;
    X11FrontAppSource &front = t.front;
    ManualClock &clock = t.clock;
    ScreenTimeTracker &tracker = t.tracker;
    activate(helper.one);
    ASSERT_TRUE(becomesActive(helper.one));
    ASSERT_TRUE(
        testenv::eventuallyEq([&] { return currentId(tracker); }, QStringLiteral("org.example.HelperOne"), 5000));
    clock.advanceSeconds(10);
    tracker.setLocked(true);
    bool panelActive = false;
    QObject::connect(&front, &FrontAppSource::frontChanged, &panel, [&] {
        const auto f = front.frontmost();
        panelActive = panelActive || (f && f->ours && !f->ownWindow);
    });
    activate(panel.winId());
    ASSERT_TRUE(testenv::waitUntil([&] { return panelActive; }, 5000));
    clock.advanceSeconds(30);
    tracker.setLocked(false);
    EXPECT_EQ(currentId(tracker), QStringLiteral("org.example.HelperOne"));
    clock.advanceSeconds(26);
    tracker.flush();
    ASSERT_EQ(tracker.today().size(), 1);
    EXPECT_DOUBLE_EQ(tracker.today().first().seconds, 10 + 26) << "the locked 30 s are nobody's";
}

// Over a full-screen window the panel is left unmanaged and takes the keyboard itself; some window
// managers (openbox) then make no window active. The window it took the keyboard from stays in
// front, and its time runs on in one session.
TEST(ScreenTimeX11, ThePanelHoldingTheKeyboardUnmanagedLeavesTheAppBehindItInFront)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    Helper helper;
    ASSERT_TRUE(helper.one);
    QWidget panel;
    panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    panel.resize(200, 100);
    X11::prepareOverlayWindow(panel.winId()); // out of the taskbar, as the panel keeps
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    Tracking t;
    activate(helper.one);
    ASSERT_TRUE(becomesActive(helper.one));
    ASSERT_TRUE(
        testenv::eventuallyEq([&] { return currentId(t.tracker); }, QStringLiteral("org.example.HelperOne"), 5000));
    t.clock.advanceSeconds(10);

    // The tracker hears of each change first.
    bool toldOfNone = false;
    QObject::connect(
        &t.front, &FrontAppSource::frontChanged, &panel, [&] { toldOfNone = toldOfNone || X11::activeWindow() == 0; });
    X11::setInputFocus(panel.winId());
    ASSERT_TRUE(testenv::waitUntil([&] { return QGuiApplication::focusWindow() == panel.windowHandle(); }, 5000));
    if (qgetenv("XSESSION_WM") != "icewm") {
        ASSERT_TRUE(testenv::waitUntil([&] { return toldOfNone; }, 5000))
            << "openbox makes no window active while an unmanaged window holds the keyboard";
    }
    const std::optional<FrontApp> front = t.front.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->id, QStringLiteral("org.example.HelperOne"));
    EXPECT_EQ(currentId(t.tracker), QStringLiteral("org.example.HelperOne"));
    t.clock.advanceSeconds(30);

    X11::setInputFocus(helper.one);
    activate(helper.one);
    ASSERT_TRUE(testenv::waitUntil([&] { return X11::activeWindow() == helper.one; }, 5000));
    t.clock.advanceSeconds(10);
    t.tracker.flush();
    ASSERT_EQ(t.tracker.today().size(), 1);
    EXPECT_DOUBLE_EQ(t.tracker.today().first().seconds, 50);
    EXPECT_DOUBLE_EQ(t.tracker.longestSessionSeconds(), 50) << "one session through the panel's time";
}
