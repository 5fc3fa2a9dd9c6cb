// Global shortcuts and the launcher's open-window list on a real X server with openbox: keys are
// sent with XTest (xdotool), a second X client holds keys of its own, and a helper process opens
// windows for the launcher to find.
#include "platform/clock/clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/hotkeys/x11_global_keys.h"
#include "platform/launcher/linux_launcher_source.h"
#include "platform/toggles/display_sleep_backend.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/wait_until.h"
#include "support/x11_other_client.h"
#include "tools/launcher_model.h"
#include "tools/tool_shortcuts.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Upper limit in milliseconds for each wait in this file that can depend on the X server, openbox
// or the helper process.
constexpr int kWaitMs = 15'000;

void sendKeys(const QString &keys)
{
    // A failed ASSERT leaves only this helper, not the calling test. The failure is recorded and
    // the test goes on to its own wait for the key's effect.
    ASSERT_TRUE(testenv::sendKeys(keys));
}

using OtherClient = testenv::OtherX11Client;

// Member order matters: shortcuts is built from references to defaults and keys, so both must be
// declared above it. The callback captures this, so a rig must stay where it was built.
struct ShortcutRig
{
    MemoryDefaultsStore defaults;
    X11GlobalKeys keys;
    ToolShortcuts shortcuts {defaults, keys};
    QList<QString> fired;

    ShortcutRig()
    {
        // The receiver is in place before registerAll grabs anything, so no press can arrive
        // without one. Storing the target's key for each press keeps both the order and the
        // repeats.
        shortcuts.onFire = [this](const ShortcutTarget &t) { fired << t.key(); };
        shortcuts.installHandler();
        shortcuts.registerAll();
    }
};

const KeyCombo ctrlAltK {'k', KeyMask::ctrl | KeyMask::alt, QStringLiteral("Ctrl+Alt+K")};
// Latin letters use their ASCII code as keysym, while function keys have a range of their own: F1
// is 0xffbe, so F7 is 0xffbe + 6 = 0xffc4.
const KeyCombo superF7 {0xffc4, KeyMask::super, QStringLiteral("Super+F7")};

TEST(ShortcutsX11, GrabbedKeysFireWithAndWithoutLocks)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    ShortcutRig rig;
    ASSERT_TRUE(rig.keys.isSupported());
    rig.shortcuts.set(ctrlAltK, ShortcutTarget {Tab::calc});
    rig.shortcuts.set(superF7, ShortcutTarget::notch());
    EXPECT_TRUE(rig.shortcuts.failed().isEmpty());

    sendKeys(QStringLiteral("ctrl+alt+k"));
    // Each press is waited for before the next is sent, so the order in fired is the order of the
    // presses.
    ASSERT_TRUE(testenv::eventuallyEq([&] { return rig.fired; }, QList<QString> {QStringLiteral("calc")}, kWaitMs));
    sendKeys(QStringLiteral("super+F7"));
    ASSERT_TRUE(testenv::eventuallyEq([&] { return rig.fired.size(); }, 2, kWaitMs));
    EXPECT_EQ(rig.fired.last(), QStringLiteral("notch"));

    // With Num Lock and Caps Lock on the keys still fire.
    sendKeys(QStringLiteral("Num_Lock"));
    // X matches a key grab against the exact modifier state, and a lock that is on is part of that
    // state. The combination therefore has to be held with the lock bits added as well.
    sendKeys(QStringLiteral("Caps_Lock"));
    sendKeys(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(testenv::eventuallyEq([&] { return rig.fired.size(); }, 3, kWaitMs));
    // Lock state belongs to the X server, not to this test, so both locks are toggled back for
    // whatever runs next.
    sendKeys(QStringLiteral("Num_Lock"));
    sendKeys(QStringLiteral("Caps_Lock"));
    // Shift on top of the combination is another combination.
    sendKeys(QStringLiteral("ctrl+alt+shift+k"));
    // A press that must not fire gives nothing to wait for, so a valid press follows as a marker:
    // three earlier entries and this one make four.
    sendKeys(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(testenv::eventuallyEq([&] { return rig.fired.size(); }, 4, kWaitMs));
    EXPECT_EQ(rig.fired,
        (QList<QString> {
            QStringLiteral("calc"), QStringLiteral("notch"), QStringLiteral("calc"), QStringLiteral("calc")}));
}

TEST(ShortcutsX11, KeyHeldByAnotherClientFailsAndClearingLetsGoAtOnce)
{
    OtherClient other;
    // The other client must grab first: the X server gives a key with a given modifier state to
    // one client and refuses the second.
    ASSERT_TRUE(other.grab('m', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    ShortcutRig rig;
    rig.shortcuts.set(
        KeyCombo {'m', KeyMask::ctrl | KeyMask::alt, QStringLiteral("Ctrl+Alt+M")}, ShortcutTarget {Tab::music});
    rig.shortcuts.set(ctrlAltK, ShortcutTarget {Tab::stats});
    // Failure is kept per target. The refused music combination does not stop the stats one, set
    // after it, from being registered.
    EXPECT_EQ(rig.shortcuts.failed(), QSet<QString> {QStringLiteral("music")});
    // The failed combination took nothing: no lock variant of it is left held by us.
    OtherClient third;
    EXPECT_TRUE(third.grab('m', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));

    sendKeys(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(testenv::eventuallyEq([&] { return rig.fired; }, QList<QString> {QStringLiteral("stats")}, kWaitMs));

    EXPECT_FALSE(other.grab('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)) << "ours while set";
    // No wait stands between clearing and the grab below, so the release must have reached the X
    // server by the time set returns.
    rig.shortcuts.set(std::nullopt, ShortcutTarget {Tab::stats});
    EXPECT_TRUE(other.grab('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)) << "free the moment it is cleared";
}

TEST(LauncherX11, RunningAppsWithoutOurselvesOrUnknownWindows)
{
    const QString data = testenv::freshDir(QStringLiteral("xdg-data"));
    testenv::writeFile(data + QStringLiteral("/applications/org.example.Editor.desktop"),
        "[Desktop Entry]\nType=Application\nName=Editor 2.1\nExec=editor\nStartupWMClass=Editor\n");
    // This entry has no StartupWMClass, so the window of class Viewer must be matched through
    // something else the entry offers.
    testenv::writeFile(data + QStringLiteral("/applications/viewer.desktop"),
        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer\n");
    // An entry that fits our own window makes the test strict: if the window is left out, it is
    // not for lack of a matching entry.
    testenv::writeFile(data + QStringLiteral("/applications/ownapp.desktop"),
        "[Desktop Entry]\nType=Application\nName=Own App\nExec=ownapp\nStartupWMClass=OwnApp\n");
    LinuxLauncherSource::Options options;
    options.dataDirs = {data};
    options.configDir = testenv::freshDir(QStringLiteral("config"));
    // A path that does not exist in the fresh folder keeps the desktop settings of the machine out
    // of the result.
    options.gsettings = options.configDir + QStringLiteral("/no-gsettings");
    LinuxLauncherSource source(Clock::system(), options);
    LauncherModel model(source);
    model.start();

    // Our own window, even with the class of an entry, is never listed.
    QWidget own;
    own.setWindowTitle(QStringLiteral("own"));
    own.resize(200, 100);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    {
        // Window ids are valid across the whole X server, so a second connection can set a
        // property on the window Qt created.
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        // WM_CLASS holds the instance and the class, each ended by a NUL. sizeof counts the
        // literal's own final NUL: 6 + 1 + 6 + 1 = 14 bytes.
        const char cls[] = "ownapp\0OwnApp";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(own.winId()), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            sizeof cls, cls);
        // xcb buffers requests, so the change is sent before the connection is closed.
        xcb_flush(c);
        xcb_disconnect(c);
    }

    testenv::ChildProcess helper;
    // Two Editor windows must give one entry, and the Unknown window fits no desktop file.
    helper.start(QStringLiteral(VELMORA_WINDOW_HELPER),
        {QStringLiteral("editor:Editor"), QStringLiteral("unknown:Unknown"), QStringLiteral("viewer:Viewer"),
            QStringLiteral("editor:Editor")});
    ASSERT_TRUE(helper.waitForStarted());
    QStringList names;
    const auto read = [&] {
        names.clear();
        for (const LauncherApp &a : model.apps())
            names << a.name;
        return names;
    };
    ASSERT_TRUE(testenv::eventuallyEq(
        [&] { return read(); }, (QStringList {QStringLiteral("Editor 2.1"), QStringLiteral("Viewer")}), kWaitMs));
    helper.kill();
    helper.waitForFinished();
    // The model was started once, so the list must empty itself when the windows vanish with their
    // process.
    ASSERT_TRUE(testenv::eventuallyEq([&] { return read(); }, QStringList {}, kWaitMs));
}

} // namespace

// Xvfb has no DPMS: the display-off toggle is hidden there, as under Wayland and without X, and a
// forced use still reports a failure rather than a success.
TEST(DisplaySleepX11, HiddenWhereTheDisplayCannotBeTurnedOff)
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray sessionType = qgetenv("XDG_SESSION_TYPE");
    ASSERT_FALSE(display.isEmpty());
    ASSERT_TRUE(qgetenv("WAYLAND_DISPLAY").isEmpty());
    // Each case changes at most one variable: no variable leaves the environment alone, and a
    // variable without a value is unset.
    const struct
    {
        const char *name;
        const char *variable;
        const char *value; // nullptr: unset
    } cases[] = {
        {"Xvfb without DPMS", nullptr, nullptr},
        {"a Wayland session", "WAYLAND_DISPLAY", "wayland-0"},
        {"a Wayland session on XWayland", "XDG_SESSION_TYPE", "wayland"},
        {"no X display", "DISPLAY", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable && c.value)
            qputenv(c.variable, c.value);
        else if (c.variable)
            qunsetenv(c.variable);
        // Built after the environment is changed, and anew for each case, so nothing learned in
        // one case reaches the next.
        DisplaySleepBackend backend;
        EXPECT_FALSE(backend.isAvailable());
        std::optional<ToggleOutcome> outcome;
        backend.trigger({}, [&](const ToggleOutcome &o) { outcome = o; });
        // The callback may run later than trigger returns, and it writes to a local of this round,
        // so the round waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, kWaitMs));
        EXPECT_TRUE(outcome->isFailure());
        EXPECT_TRUE(outcome->detail.contains(QStringLiteral("DPMS"))) << outcome->detail.toStdString();
        // All three are put back whichever one the case changed, so the cases do not add up.
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("XDG_SESSION_TYPE", sessionType);
        qputenv("DISPLAY", display);
    }
}
