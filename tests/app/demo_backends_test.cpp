// The demo's stand-ins for the back-ends that act on the system: the interface sees the outcome
// the real ones would give, nothing reaches the real ones, and each action leaves one log line.
#include "agents/claude_hooks.h"
#include "app/demo/demo_backends.h"
#include "app/focus_hooks.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "platform/autostart/xdg_autostart_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/quit_saves.h"
#include "platform/files/read_only_store_file.h"
#include "platform/sound/recording_sound_player.h"
#include "platform/toggles/fake_toggle_backend.h"
#include "support/test_env.h"
#include "support/wait_until.h"
#include "tools/quick_toggles.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sends the debug log to a file of its own for each test, because the log lines are the main
// evidence of what the demo back-ends did. TearDown resets the log so that later tests do not
// write to that file.
class DemoBackendsTest : public ::testing::Test
{
protected:
    void SetUp() override { DebugLog::configureForTesting(logPath); }
    void TearDown() override { DebugLog::configureForTesting(std::nullopt); }

    // The log's "demo:" lines without their time stamps.
    [[nodiscard]] QStringList demoLines() const
    {
        // Entries not yet written out would be missing from the file read below.
        DebugLog::flush();
        QStringList out;
        // A line is a time stamp, a space and the message. Taking the sections from index 1 on
        // drops the stamp and keeps the spaces in the message, so the stamp never has to be
        // matched.
        for (const QString &line : QString::fromUtf8(testenv::readFile(logPath)).split(u'\n', Qt::SkipEmptyParts))
            if (line.section(u' ', 1).startsWith(QLatin1String("demo: ")))
                out << line.section(u' ', 1);
        return out;
    }

    // Set while the fixture is constructed, which gtest does anew for each test and before SetUp,
    // so the path is ready when the log is configured.
    QString logPath = testenv::freshDir(QStringLiteral("demo-log")) + QStringLiteral("/debug.log");
};

TEST_F(DemoBackendsTest, EveryToggleFlipsOrRunsInTheInterfaceAndNeverReachesTheDesktop)
{
    // A toggle and the exact line its demo back-end has to log the first time it is performed.
    struct Row
    {
        QuickToggle toggle;
        const char *line;
    };
    // Switches log the state they would take, the other toggles log the act itself. The screenshot
    // name is built from the manual clock's time and the /desk folder given to QuickToggles.
    const Row rows[] = {
        {QuickToggle::darkMode, "demo: would turn dark mode on"},
        {QuickToggle::keepAwake, "demo: would turn keep awake on"},
        {QuickToggle::mute, "demo: would turn mute on"},
        {QuickToggle::hideDesktopIcons, "demo: would turn hiding the desktop icons on"},
        {QuickToggle::showHiddenFiles, "demo: would turn showing hidden files on"},
        {QuickToggle::dockAutohide, "demo: would turn hiding the dock on"},
        {QuickToggle::screenshot, "demo: would take a screenshot to the clipboard"},
        {QuickToggle::screenshotToFile, "demo: would take a screenshot to /desk/Screenshot 2026-03-02 at 10.00.00.png"},
        {QuickToggle::sleepDisplay, "demo: would sleep the display"},
        {QuickToggle::lockScreen, "demo: would lock the screen"},
        {QuickToggle::ejectDisks, "demo: would eject all disks"},
        {QuickToggle::emptyTrash, "demo: would empty the trash"},
    };
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    // Keeps the wrapped fakes within reach, so the test can change what the desktop reports and
    // see whether an action got through to it.
    QHash<QuickToggle, FakeToggleBackend *> real;
    QHash<QuickToggle, ToggleBackend *> backends;
    for (const Row &r : rows) {
        auto *fake = new FakeToggleBackend;
        // A known off state, so the first perform has to turn a switch on.
        fake->initialState = false;
        real.insert(r.toggle, fake);
        backends.insert(r.toggle, new DemoToggleBackend(r.toggle, fake));
    }
    // Offered where the desktop offers it: the real back-end says.
    real[QuickToggle::dockAutohide]->setAvailable(false);
    // One toggle is unavailable before this object is built and becomes available afterwards, so
    // both the starting value and a later change have to come through the demo wrapper.
    QuickToggles toggles({backends, clock, nullptr, QStringLiteral("/desk")});
    EXPECT_FALSE(toggles.isAvailable(QuickToggle::dockAutohide));
    real[QuickToggle::dockAutohide]->setAvailable(true);
    EXPECT_TRUE(toggles.isAvailable(QuickToggle::dockAutohide));

    // Has to listen before the first perform, or an early failure would go uncounted.
    QSignalSpy failures(&toggles, &QuickToggles::failed);
    QStringList expected;
    for (const Row &r : rows) {
        toggles.perform(r.toggle, [] {});
        expected << QString::fromUtf8(r.line);
    }
    // The manual clock moves only when told, so whatever waits for the capture delay runs here,
    // before the queued answers are drained.
    clock.advance(QuickToggles::kCaptureDelayMs);
    // The demo answers each one later, on a queued call, as the real back-ends do.
    ASSERT_TRUE(testenv::drainQueued());
    for (const Row &r : rows) {
        // After one perform a switch must be on and any other toggle must not be, so comparing
        // with isSwitch covers both kinds.
        EXPECT_EQ(toggles.isActive(r.toggle), QuickToggles::isSwitch(r.toggle))
            << QuickToggleNames::rawValue(r.toggle).toStdString();
        EXPECT_TRUE(real[r.toggle]->calls.isEmpty()) << QuickToggleNames::rawValue(r.toggle).toStdString();
    }
    EXPECT_EQ(failures.count(), 0);
    // Delayed captures may log after toggles that stand later in the table, so both lists are
    // sorted. A missing or doubled line still shows up as a difference.
    QStringList lines = demoLines();
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected);

    // A second tap turns each switch off again, though the desktop, asked afresh, still says off.
    for (const Row &r : rows)
        if (QuickToggles::isSwitch(r.toggle)) {
            // An off report from the desktop must not overwrite the demo's own state. If it did,
            // the perform below would turn the switch on again instead of off.
            emit real[r.toggle]->stateChanged(false);
            // Lets a queued report arrive before the state is checked.
            QCoreApplication::processEvents();
            EXPECT_TRUE(toggles.isActive(r.toggle)) << QuickToggleNames::rawValue(r.toggle).toStdString();
            toggles.perform(r.toggle, [] {});
        }
    ASSERT_TRUE(testenv::drainQueued());
    for (const Row &r : rows) {
        EXPECT_FALSE(toggles.isActive(r.toggle)) << QuickToggleNames::rawValue(r.toggle).toStdString();
        EXPECT_TRUE(real[r.toggle]->calls.isEmpty()) << QuickToggleNames::rawValue(r.toggle).toStdString();
    }

    // Keep awake holds nothing, so quitting lets go of nothing on the desktop either.
    toggles.releaseAll();
    EXPECT_TRUE(real[QuickToggle::keepAwake]->calls.isEmpty());
}

TEST_F(DemoBackendsTest, LaunchAtLoginAndTheAlertHookFollowTheSwitchAndLeaveTheirFilesAlone)
{
    const QString claude = testenv::freshDir(QStringLiteral("demo-claude")) + QStringLiteral("/settings.json");
    // Compared byte for byte at the end, so even a rewrite with the same meaning but other spacing
    // would be noticed.
    const QByteArray settings = R"({"model": "opus", "hooks": {}})";
    testenv::writeFile(claude, settings);
    const ClaudeHookFiles files {claude, testenv::freshDir(QStringLiteral("demo-events")) + QStringLiteral("/e.jsonl")};
    XdgAutostartLoginItem realLogin;
    // The checks below mean something only if launch at login starts out off.
    ASSERT_FALSE(realLogin.isEnabled());

    // Both demo objects take the real state as a plain bool when they are built. From then on a
    // change lives in the demo object alone.
    DemoLoginItem login(realLogin.isEnabled());
    DemoAgentHooks hooks(ClaudeSettingsHooks(files).isInstalled(), files.settings);
    EXPECT_FALSE(hooks.isInstalled());
    ASSERT_TRUE(login.setEnabled(true));
    ASSERT_TRUE(hooks.install());
    EXPECT_TRUE(login.isEnabled());
    EXPECT_TRUE(hooks.isInstalled());

    // While the demo objects now say on, the real side must be as before: no autostart file, the
    // same settings and no backup, which would be a sign of an install.
    EXPECT_FALSE(QFileInfo::exists(XdgAutostartLoginItem::defaultPath()));
    EXPECT_FALSE(realLogin.isEnabled());
    EXPECT_EQ(testenv::readFile(claude), settings);
    EXPECT_FALSE(QFileInfo::exists(files.backup()));
    EXPECT_EQ(demoLines(),
        (QStringList {QStringLiteral("demo: would turn launch at login on"),
            QStringLiteral("demo: would add the alert hook to ") + claude}));
}

TEST_F(DemoBackendsTest, OpeningCopyingAndMailingOnlyLog)
{
    DemoDesktopOpener opener;
    DemoClipboard clipboard;
    opener.openUrl(QUrl(QStringLiteral("https://velmora.app/")));
    opener.revealFiles({QStringLiteral("/a/b.png")});
    // The angle brackets show that a path is logged as it is, with no escaping for markup.
    opener.openFile(QStringLiteral("/a/<b>.txt"));
    opener.launchDesktopEntry(QStringLiteral("org.gnome.Todo"));
    opener.composeEmail(QStringLiteral("Hi"), QStringLiteral("body"), {QStringLiteral("/a/b.png")});
    clipboard.setFiles({QUrl::fromLocalFile(QStringLiteral("/a/b.png"))});
    // Compared in call order and without draining events first, because each of these calls logs
    // before it returns.
    EXPECT_EQ(demoLines(),
        (QStringList {QStringLiteral("demo: would open https://velmora.app/"),
            QStringLiteral("demo: would show /a/b.png in the file manager"),
            QStringLiteral("demo: would open /a/<b>.txt"), QStringLiteral("demo: would start org.gnome.Todo"),
            QStringLiteral("demo: would write a mail \u201CHi\u201D with 1 attachment(s)"),
            QStringLiteral("demo: would copy /a/b.png to the clipboard")}));
}

// What the focus timer keeps of a demo: the settings file is only read and the desktop shows no
// notification, though the block runs and ends as ever.
TEST_F(DemoBackendsTest, AFocusBlockRunsOutOverTheDemoWiringAndKeepsNothing)
{
    const QString path = testenv::freshDir(QStringLiteral("demo-defaults")) + QStringLiteral("/defaults.json");
    const QByteArray before = R"({"focusMinutes": 25})";
    testenv::writeFile(path, before);
    QuitSaves quit;
    // The settings sit on a read-only file, so nothing the block saves may reach the path. This
    // store gets the system clock, while the model and the history share the manual clock declared
    // below.
    JsonFileDefaultsStore store(
        std::make_shared<ReadOnlyStoreFile>(path, JsonFileDefaultsStore::kFile), quit, {Clock::system()});
    DemoLoginItem login(false);
    AppSettings settings(store, login);
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    LiveActivityCenter activities(clock);
    // The file is not created here, and it must still be missing after the block has ended.
    const QString historyPath = testenv::freshDir(QStringLiteral("demo-history")) + QStringLiteral("/h.json");
    WrappedHistory history(std::make_shared<ReadOnlyStoreFile>(historyPath, WrappedHistory::kFile), quit, {clock});
    DemoUserNotifier desktop;
    PomodoroNotifier notifier(desktop, settings);
    RecordingSoundPlayer sound;
    // The seeding comes before the model is built, so that the earlier blocks are there for it to
    // pick up.
    FocusHooks::seedDemoBlocks(store, clock.now());
    PomodoroModel model({clock, settings, activities, notifier, sound, history});
    FocusHooks::runDemoBlock(model);
    // Goes 0.3 seconds past the remaining time, so the block is clearly over and does not sit on
    // the boundary.
    clock.advanceSeconds(model.remaining() + 0.3);
    const QString notified = QStringLiteral("demo: would show the notification \u201CWork session done\u201D");
    // Waits for the count and the log line together, as one may come later than the other. Two
    // seeded blocks and this one make three. The checks after it repeat both conditions, so a
    // timeout shows which of them failed.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return model.sessionsToday().size() == 3 && demoLines().contains(notified); }, 5000));
    EXPECT_EQ(model.sessionsToday().size(), 3);
    EXPECT_EQ(testenv::readFile(path), before);
    EXPECT_FALSE(QFileInfo::exists(historyPath));
    EXPECT_TRUE(demoLines().contains(notified)) << demoLines().join(u'\n').toStdString();
}

} // namespace
