/*
 * Exercises start-up hooks in two ways. The shelf tests call ToolHooks directly on a store kept in
 * a fresh directory and then look at its items. The port and card tests go the long way round:
 * environment variables become LaunchOptions, the scheduled actions are armed on the shell, and a
 * manual clock is moved forward until they are due. The outcome is read back from the debug log, a
 * quit counter and a fake signaller, so the test program neither exits nor signals a real process.
 */
#include "app/ui/tool_hooks.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"

#include "app/launch_options.h"
#include "app/startup_hooks.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "core/shell_actions.h"
#include "insights/demo_mileage.h"
#include "platform/clock/manual_clock.h"
#include "platform/procfs/fake_listeners.h"
#include "shelf/shelf_store.h"
#include "shell_rig.h"
#include "support/test_env.h"
#include "support/wait_until.h"
#include "today/reminders_service.h"
#include "tools/dev_server_monitor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

namespace {

class ShelfHooksTest : public ::testing::Test
{
protected:
    ShelfHooksTest()
    {
        store = std::make_unique<ShelfStore>(
            std::make_shared<DiskStoreFile>(
                testenv::freshDir(QStringLiteral("data")) + QStringLiteral("/shelf.json"), ShelfStore::kFile),
            quit,
            ShelfStore::Options {
                .clock = clock, .center = center, .downloadsDir = testenv::freshDir(QStringLiteral("downloads"))});
        // Runs each job inside the call that hands it over, on the caller's thread. Set before a
        // test adds a file, so no job starts on a worker first.
        store->runInBackground = [](std::function<void()> job) { job(); };
    }
    // Writes the bytes as they are, whatever the suffix says, which lets a test make a .png that
    // holds no image. The QFile closes as the function returns, so the bytes are on disk before
    // the caller uses the path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }
    // QImage::save picks the format from the suffix, so the name needs one that Qt can write. The
    // fill matters because a new QImage starts with uninitialised pixels.
    QString picture(const QString &name)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = folder + u'/' + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString folder = testenv::freshDir(QStringLiteral("files"));
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    LiveActivityCenter center {clock};
    QuitSaves quit;
    // Declared last, so it is destroyed before the clock, center and quit objects it was given.
    std::unique_ptr<ShelfStore> store;
};

TEST_F(ShelfHooksTest, ConvertFileShelvesItAndConvertsItToJpg)
{
    picture(QStringLiteral("shot.png"));
    // The "/./" spells the same file in another way; the shelf must still end up with one plain
    // shot.png beside the new shot.jpg.
    ToolHooks::convertFile(*store, folder + QStringLiteral("/./shot.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->items().size() == 2; }));
    EXPECT_EQ(store->items().first().name, QStringLiteral("shot.jpg"));
    EXPECT_EQ(store->items().last().name, QStringLiteral("shot.png"));
}

TEST_F(ShelfHooksTest, ConversionChoicesOpenOnTheFirstPicture)
{
    // Named like a picture, yet nothing a decoder reads: not offered.
    store->add({QUrl::fromLocalFile(picture(QStringLiteral("a.png"))),
        QUrl::fromLocalFile(file(QStringLiteral("fake.png"), "not a picture")),
        QUrl::fromLocalFile(file(QStringLiteral("notes.txt"), "text"))});
    ToolHooks::openConversionChoices(*store);
    // An ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(store->converting());
    EXPECT_EQ(store->converting()->name, QStringLiteral("a.png"));
    // With a.png gone only the fake picture and the text file are left, so the second call must
    // offer nothing.
    store->remove(*store->converting());
    ToolHooks::openConversionChoices(*store);
    EXPECT_FALSE(store->converting());
}

// The port and card hooks as the root arms them, on the real monitor, card writer and shell,
// over a fake table of listening sockets.
class PortAndCardHooksTest : public ::testing::Test, protected ShellRig
{
protected:
    // The ShellRig base is built before the members below, so their initialisers can already use
    // what it provides, such as clock and center.
    PortAndCardHooksTest()
    {
        DebugLog::configureForTesting(log);
        settings.setShowDock(false);
        overlay.start();
        // Counts quits instead of leaving the process, so one test can go through several runs.
        overlay.quitApplication = [this] { ++quits; };
    }
    // The log target is set through a static call and would outlive the fixture, so it is reset
    // here.
    ~PortAndCardHooksTest() override { DebugLog::configureForTesting(std::nullopt); }

    // Arms the hooks the variables ask for, as the app does at the end of its start-up.
    void arm(const QList<std::pair<const char *, QByteArray>> &variables)
    {
        for (const auto &[name, value] : variables)
            qputenv(name, value);
        // Read while the variables are set; they are removed straight after, so a later arm() or
        // test doesn't inherit them.
        const LaunchOptions options = LaunchOptions::fromEnvironment();
        for (const auto &[name, value] : variables)
            qunsetenv(name);
        // The window, share and camera entries stay empty, as the tests here set only the port and
        // card variables.
        std::vector<StartupHooks::Action> hooks = ToolHooks::schedule(options,
            {
                .clock = clock,
                .overlay = overlay,
                .pomodoro = pomodoro,
                .shelf = shelf,
                .devServers = devServers,
                .calendar = calendar,
                .reminders = reminders,
                .mileage = mileage,
                .wrappedSources = [] { return WrappedSummary::Sources {}; },
                .saveCard = CardFiles::into([folder = downloads] { return folder; }),
                .wrappedWindow = {},
                .share = {},
                .camera = {},
            });
        StartupHooks::schedule(overlay, clock, options, shell, std::move(hooks));
    }
    // The pid and the 111 go to both the listener table and the signaller, so the two fakes
    // describe the same process.
    void serve(int port, qint64 pid)
    {
        listeners.set(
            {{port, pid}}, {{pid, ListenerProcess {"node", "node server.js", "/usr/bin/node", "/srv/app", 111}}});
        signaller.setAlive(pid, 111);
    }
    // The hooks' lines, in order.
    QStringList lines()
    {
        DebugLog::flush();
        QStringList out;
        for (const QByteArray &line : testenv::readFile(log).split('\n')) {
            // Drops everything up to the first space, so "X card: wrote a" becomes "card: wrote
            // a". Without a space indexOf gives -1 and the whole line is kept.
            const QString text = QString::fromUtf8(line.mid(line.indexOf(' ') + 1));
            if (text.startsWith(QLatin1String("devservers: ")) || text.startsWith(QLatin1String("card: "))
                || text.startsWith(QLatin1String("hooks: ")))
                out << text;
        }
        return out;
    }

    QString log = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
    QString downloads = testenv::freshDir(QStringLiteral("Downloads"));
    ShellActions shell;

    QuitSaves quit;
    ShelfStore shelf {
        std::make_shared<DiskStoreFile>(
            testenv::freshDir(QStringLiteral("shelf")) + QStringLiteral("/shelf.json"), ShelfStore::kFile),
        quit, {.clock = clock, .center = center, .downloadsDir = downloads}};
    FakeListenerTable listeners;
    FakeProcessSignaller signaller;
    // Comes after the two fakes it is built on, so they exist when it starts and outlive it.
    DevServerMonitor devServers {{listeners, signaller, clock, 4242, QStringLiteral("/home/someone")}};
    RemindersService reminders {calendarBackend, clock};
    DemoMileage mileage {clock};
    int quits = 0;
};

// The card hook, due with the port hook, ends the run: the port's scan (on the monitor's worker)
// and its line come first, and the card is written and the app quits only then.
TEST_F(PortAndCardHooksTest, ThePortHooksLineComesBeforeTheCardHookQuits)
{
    const struct
    {
        const char *what;
        int served; // a dev server on this port, or none (0)
        QString line;
    } cases[] = {
        {"nothing on the port", 0, QStringLiteral("devservers: nothing on :5173")},
        {"a server on the port", 5173, QStringLiteral("devservers: asked node (10) on :5173 to stop")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        listeners.set({}, {});
        if (c.served)
            serve(c.served, 10);
        // The log and the quit counter run on through all cases, so each case compares against its
        // own starting point.
        const qsizetype before = lines().size();
        const int quitsBefore = quits;
        arm({{"PERCHKIT_TEST_STOP_PORT", "5173"}, {"PERCHKIT_TEST_CARD", "1"}});
        clock.advance(StartupHooks::delayMs(StartupHooks::Hook::testCard));
        // Checked before the event loop gets a turn; waiting first would hide a card that didn't
        // hold back for the scan.
        EXPECT_EQ(quits, quitsBefore) << "the card waits for the scan, which answers through the event loop";
        ASSERT_TRUE(testenv::waitUntil([&] { return quits > quitsBefore; }));
        const QStringList seen = lines().mid(before);
        ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
        EXPECT_EQ(seen.at(0), c.line);
        EXPECT_TRUE(seen.at(1).startsWith(QStringLiteral("card: wrote ") + downloads)) << seen.at(1).toStdString();
        // The wait above ends at one quit or more; this rules out a second.
        EXPECT_EQ(quits, quitsBefore + 1);
        if (c.served) {
            EXPECT_EQ(signaller.sent(), (QList<FakeProcessSignaller::Sent> {{10, SIGTERM}}));
        }
    }
}

// A value that is no decimal port schedules nothing and says nothing; the card beside it runs.
TEST_F(PortAndCardHooksTest, AValueThatIsNoPortSchedulesNothingAndSaysNothing)
{
    // A server does listen on 5173, so a hook that read "5173x" as 5173 would show up as a scan or
    // a signal.
    serve(5173, 10);
    for (const char *value : {"abc", "", "51 73", "5173x"}) {
        SCOPED_TRACE(value);
        const qsizetype before = lines().size();
        const int quitsBefore = quits;
        arm({{"PERCHKIT_TEST_STOP_PORT", value}, {"PERCHKIT_TEST_CARD", "1"}});
        clock.advance(StartupHooks::delayMs(StartupHooks::Hook::testCard));
        // Checked right after the clock moves, with no event loop turn, unlike the case with a
        // valid port.
        EXPECT_EQ(quits, quitsBefore + 1) << "nothing to wait for";
        const QStringList seen = lines().mid(before);
        ASSERT_EQ(seen.size(), 1) << seen.join(u'\n').toStdString();
        EXPECT_TRUE(seen.at(0).startsWith(QStringLiteral("card: wrote ")));
    }
    // Lets the monitor's worker finish first, so a late scan couldn't slip past the counts below.
    devServers.waitForIdle();
    EXPECT_EQ(listeners.scans(), 0);
    EXPECT_TRUE(signaller.sent().isEmpty());
}

} // namespace
