// The X event watcher on a real X server: a click anywhere on the screen reaches it while the
// panel is open, also while another program holds the pointer.
#include "platform/x11/x11_event_watcher.h"
#include "support/wait_until.h"
#include "support/x11_other_client.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20'000;

bool click()
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

TEST(X11EventWatcherX11, SeesClicksAnywhereAlsoWhileAnotherClientHoldsThePointer)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    X11EventWatcher watcher;
    ASSERT_TRUE(watcher.isConnected());
    QSignalSpy pressed(&watcher, &X11EventWatcher::buttonPressed);
    watcher.setWatchButtons(true);

    // Nothing orders the selection before the first click: click until one counts.
    for (int i = 0; i < 10 && pressed.isEmpty(); ++i) {
        ASSERT_TRUE(click());
        pressed.wait(2000);
    }
    ASSERT_FALSE(pressed.isEmpty()) << "a click with nobody holding the pointer";

    // An open menu or a drag in another program holds the pointer; a click outside the panel
    // must close it all the same.
    testenv::OtherX11Client other;
    ASSERT_TRUE(testenv::waitUntil([&] { return other.grabPointer(); }, kWaitMs));
    const qsizetype before = pressed.size();
    ASSERT_TRUE(click());
    EXPECT_TRUE(testenv::waitUntil([&] { return pressed.size() > before; }, kWaitMs))
        << "a click while another client holds the pointer";
    other.ungrabPointer();
}

} // namespace
