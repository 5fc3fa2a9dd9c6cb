// The shortcut recorder on a real X server with openbox: keys typed through XTest (xdotool) reach
// the page, the app's own grabs are let go while it records, and another X client holds a key.
#include "core/app_settings.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/hotkeys/x11_global_keys.h"
#include "settings/ui/shortcuts_page.h"
#include "support/wait_until.h"
#include "support/x11_other_client.h"
#include "tools/tool_shortcuts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 20'000;
constexpr quint32 kCtrlAlt = KeyMask::ctrl | KeyMask::alt;
constexpr uint16_t kXCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

void sendKeys(const QString &keys)
{
    ASSERT_TRUE(testenv::sendKeys(keys));
}

using OtherClient = testenv::OtherX11Client;

// The page in a window of its own that has the keyboard focus.
void showFocused(QWidget &page)
{
    page.resize(640, 560);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, kWaitMs));
    page.activateWindow();
    if (!QTest::qWaitForWindowActive(&page, 5000))
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(page.winId())});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, kWaitMs));
}

TEST(ShortcutRecorderX11, RecordsConflictsClearsAndShowsAKeyAnotherClientHolds)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The calculator's stored key is held by another client before the app grabs.
    OtherClient other;
    ASSERT_TRUE(other.grab('m', kXCtrlAlt));
    MemoryDefaultsStore store(QJsonObject {{ToolShortcuts::defaultsKey,
        QJsonObject {{QStringLiteral("calc"), KeyCombo {'m', kCtrlAlt, QStringLiteral("Ctrl+Alt+M")}.toJson()}}}});
    FakeLoginItem login;
    AppSettings settings {store, login};
    X11GlobalKeys keys;
    ASSERT_TRUE(keys.isSupported());
    ToolShortcuts shortcuts {store, keys};
    QStringList fired;
    shortcuts.onFire = [&](const ShortcutTarget &t) { fired << t.key(); };
    shortcuts.installHandler();
    shortcuts.registerAll();

    ShortcutsSettingsView page(settings, shortcuts);
    showFocused(page);
    const ShortcutTarget notch = ShortcutTarget::notch();
    const ShortcutTarget calc {Tab::calc};
    ShortcutRow *calcRow = page.row(calc);
    ASSERT_NE(calcRow, nullptr);
    EXPECT_TRUE(calcRow->warning()->isVisible());
    EXPECT_EQ(calcRow->warning()->text(), QStringLiteral("Taken by another app"));
    EXPECT_FALSE(page.unavailableNote()->isVisible());

    // Recording: the typed key is stored with its keysym and the app's mask bits, and grabbed
    // once recording ends.
    ShortcutRecorder *notchRecorder = page.row(notch)->recorder();
    QTest::mouseClick(notchRecorder->button(), Qt::LeftButton);
    ASSERT_TRUE(notchRecorder->isRecording());
    sendKeys(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notchRecorder->isRecording(); }, kWaitMs));
    EXPECT_EQ(shortcuts.combo(notch), (KeyCombo {'k', kCtrlAlt, QStringLiteral("Ctrl+Alt+K")}));
    EXPECT_EQ(notchRecorder->button()->text(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_FALSE(OtherClient().grab('k', kXCtrlAlt)) << "ours now";
    sendKeys(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(testenv::eventuallyEq([&] { return fired; }, QStringList {QStringLiteral("notch")}, kWaitMs));

    // A conflict: while the calculator's row records, the notch's key reaches the page instead of
    // firing, and is refused.
    ShortcutRecorder *calcRecorder = calcRow->recorder();
    QTest::mouseClick(calcRecorder->button(), Qt::LeftButton);
    sendKeys(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(testenv::eventuallyEq(
        [&] { return calcRecorder->note(); }, QStringLiteral("Already used by the notch"), kWaitMs));
    EXPECT_TRUE(calcRecorder->isRecording());
    EXPECT_EQ(fired.size(), 1) << "the app's own key did not fire while recording";
    sendKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calcRecorder->isRecording(); }, kWaitMs));
    EXPECT_EQ(shortcuts.combo(calc)->display, QStringLiteral("Ctrl+Alt+M"));
    EXPECT_TRUE(calcRecorder->noteLabel()->isVisible());

    // Another key for the calculator: Shift+1 records the 1 key, as the grab will see it, and the
    // warning goes with the key that works.
    QTest::mouseClick(calcRecorder->button(), Qt::LeftButton);
    sendKeys(QStringLiteral("ctrl+shift+1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calcRecorder->isRecording(); }, kWaitMs));
    EXPECT_EQ(shortcuts.combo(calc), (KeyCombo {'1', KeyMask::ctrl | KeyMask::shift, QStringLiteral("Ctrl+Shift+1")}));
    EXPECT_FALSE(calcRow->warning()->isVisible());
    EXPECT_FALSE(calcRecorder->noteLabel()->isVisible());

    // Clearing lets go of the key at once.
    QTest::mouseClick(notchRecorder->button(), Qt::LeftButton);
    sendKeys(QStringLiteral("BackSpace"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notchRecorder->isRecording(); }, kWaitMs));
    EXPECT_EQ(shortcuts.combo(notch), std::nullopt);
    EXPECT_EQ(notchRecorder->button()->text(), QStringLiteral("Record"));
    EXPECT_TRUE(OtherClient().grab('k', kXCtrlAlt)) << "free once cleared";
}

// While recording, the keyboard is the recorder's: a combination another client holds reaches
// it and the row then says the key is taken; keys that type nothing are recorded by name.
TEST(ShortcutRecorderX11, KeysAnotherClientHoldsAndKeysWithoutACharacterAreRecorded)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OtherClient other;
    ASSERT_TRUE(other.grab('j', kXCtrlAlt));
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    X11GlobalKeys keys;
    ToolShortcuts shortcuts {store, keys};
    shortcuts.installHandler();
    shortcuts.registerAll();
    ShortcutsSettingsView page(settings, shortcuts);
    showFocused(page);
    ShortcutRow *row = page.row(ShortcutTarget::notch());
    ShortcutRecorder *recorder = row->recorder();

    struct Case
    {
        const char *typed;
        KeyCombo expected;
        bool taken;
    };
    const Case cases[] = {
        {"ctrl+alt+j", KeyCombo {'j', kCtrlAlt, QStringLiteral("Ctrl+Alt+J")}, true},
        {"ctrl+Insert", KeyCombo {0xff63, KeyMask::ctrl, QStringLiteral("Ctrl+Insert")}, false},
        {"super+Print", KeyCombo {0xff61, KeyMask::super, QStringLiteral("Super+Print")}, false},
        {"ctrl+XF86AudioPlay", KeyCombo {0x1008ff14, KeyMask::ctrl, QStringLiteral("Ctrl+AudioPlay")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::mouseClick(recorder->button(), Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
        EXPECT_EQ(recorder->button()->text(), QStringLiteral("Type shortcut…"));
        EXPECT_FALSE(OtherClient().grabKeyboard()) << "the recorder holds the keyboard";
        sendKeys(QString::fromLatin1(c.typed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isRecording(); }, kWaitMs))
            << "the key never reached the recorder; its note: " << qPrintable(recorder->note());
        EXPECT_EQ(shortcuts.combo(ShortcutTarget::notch()), c.expected);
        EXPECT_EQ(recorder->button()->text(), c.expected.display);
        EXPECT_TRUE(recorder->note().isEmpty()) << qPrintable(recorder->note());
        ASSERT_TRUE(testenv::eventuallyEq([&] { return row->warning()->isVisible(); }, c.taken, kWaitMs));
        if (c.taken) {
            EXPECT_EQ(row->warning()->text(), QStringLiteral("Taken by another app"));
        }
    }
    // The keyboard is let go when recording ends: another client can take it again.
    EXPECT_TRUE(OtherClient().grabKeyboard());
}

// The client holding the key quits: the app takes the key on its own, the note goes, and the key
// works without the app starting again.
TEST(ShortcutRecorderX11, AKeyFreedByTheOtherClientWorksWithoutARestart)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto other = std::make_unique<OtherClient>();
    ASSERT_TRUE(other->grab('h', kXCtrlAlt));
    MemoryDefaultsStore store(QJsonObject {{ToolShortcuts::defaultsKey,
        QJsonObject {{QStringLiteral("notch"), KeyCombo {'h', kCtrlAlt, QStringLiteral("Ctrl+Alt+H")}.toJson()}}}});
    FakeLoginItem login;
    AppSettings settings {store, login};
    X11GlobalKeys keys;
    ToolShortcuts shortcuts {store, keys};
    QStringList fired;
    shortcuts.onFire = [&](const ShortcutTarget &t) { fired << t.key(); };
    shortcuts.installHandler();
    shortcuts.registerAll();
    ShortcutsSettingsView page(settings, shortcuts);
    showFocused(page);
    ShortcutRow *row = page.row(ShortcutTarget::notch());
    EXPECT_TRUE(row->warning()->isVisible());
    EXPECT_EQ(row->warning()->text(), QStringLiteral("Taken by another app"));
    sendKeys(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(other->keyPressReached()) << "the other client holds the key";
    ASSERT_TRUE(testenv::drainQueued());
    EXPECT_TRUE(fired.isEmpty()) << "the other client has it";

    other.reset();
    QElapsedTimer freed;
    freed.start();
    ASSERT_TRUE(testenv::eventuallyEq([&] { return row->warning()->isVisible(); }, false, kWaitMs));
    EXPECT_LE(freed.elapsed(), ToolShortcuts::retryIntervalMs + 1000);
    EXPECT_FALSE(shortcuts.isRetrying());
    EXPECT_FALSE(OtherClient().grab('h', kXCtrlAlt)) << "ours now";
    sendKeys(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(testenv::eventuallyEq([&] { return fired; }, QStringList {QStringLiteral("notch")}, kWaitMs));
}

TEST(ShortcutRecorderX11, AWaylandSessionSaysGlobalKeysCannotWork)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    const auto restore = qScopeGuard([] { qunsetenv("XDG_SESSION_TYPE"); });
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    X11GlobalKeys keys;
    EXPECT_FALSE(keys.isSupported()) << "XWayland is no way round it";
    ToolShortcuts shortcuts {store, keys};
    shortcuts.set(KeyCombo {'k', kCtrlAlt, QStringLiteral("Ctrl+Alt+K")}, ShortcutTarget::notch());
    ShortcutsSettingsView page(settings, shortcuts);
    page.resize(640, 560);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, kWaitMs));
    EXPECT_TRUE(page.unavailableNote()->isVisible());
    EXPECT_TRUE(page.unavailableNote()->text().startsWith(QStringLiteral("Global shortcuts need an X11 session")))
        << qPrintable(page.unavailableNote()->text());
    EXPECT_FALSE(page.row(ShortcutTarget::notch())->warning()->isVisible());
}

} // namespace
