/*
 * Drives the alert centre from its events file to what the user sees. A test appends JSON lines,
 * runs the Qt event loop until the file watch has delivered them, then checks the pending count,
 * the live activity entry, the posted messages and the sounds. File reports come in real time, so
 * tests call waitFor or settle; expiry and sweeps follow the manual clock and move when a test
 * advances it. Some tests use the real Linux watch and locks, others fakes that refuse locks or
 * count bytes read. Tests call start before append, since start leaves the folder and file in
 * place.
 */
#include "agents/claude_alert_center.h"
#include "agents/claude_hooks.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/fake_file_locks.h"
#include "platform/files/fake_file_watch.h"
#include "platform/files/linux_file_watch.h"
#include "support/child_process.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The session id doubles as the last folder of cwd, which the centre shows as the project:
// event("shop", "Stop") has the cwd /home/u/src/shop and is announced as "Claude finished in
// shop". Nothing is escaped, and extra must bring its own leading comma.
QByteArray event(const char *session, const char *name, const char *extra = "")
{
    // The line feed belongs to the event: without it the centre holds the line back as unfinished.
    return QByteArray("{\"session_id\":\"") + session + "\",\"cwd\":\"/home/u/src/" + session
        + "\",\"hook_event_name\":\"" + name + "\"" + extra + "}\n";
}

// Alerts run end to end: lines are appended to a private events file and the centre sees them
// through its file watch. The settings file is private too.
class ClaudeAlertCenterTest : public ::testing::Test
{
protected:
    ClaudeAlertCenterTest()
        : clock(QDateTime::currentDateTime())
        , center(clock)
        , settings(store, login)
    {
        dir = testenv::freshDir(QStringLiteral("alerts"));
        // Just the path is chosen here. The Velmora folder and the file appear when a test writes
        // the file or starts a centre.
        eventsPath = dir + QStringLiteral("/Velmora/claude-events.jsonl");
    }
    ClaudeHookFiles files() const { return {dir + QStringLiteral("/settings.json"), eventsPath}; }
    // Each centre watches the file through its own watch, as the app's one does.
    // Records what the centre tells the user.
    void listen(ClaudeAlertCenter &alerts)
    {
        QObject::connect(&alerts, &ClaudeAlertCenter::needsUser, &context,
            [this](const QString &message) { posted.append(message); });
    }
    // The sound callback and the message slot both capture this, so the centre must not outlive
    // the fixture. Tests keep it in a local variable, which is destroyed first.
    std::unique_ptr<ClaudeAlertCenter> makeCenter()
    {
        watches.push_back(std::make_unique<LinuxFileWatch>());
        auto alerts = std::make_unique<ClaudeAlertCenter>(ClaudeAlertCenter::Dependencies {clock, center, settings,
            [this](Sound sound) { sounds.append(sound); }, *watches.back(), FileLocks::system(), files()});
        listen(*alerts);
        return alerts;
    }
    // Held by pointer because each centre gets a reference to its watch: the vector may move its
    // elements as it grows, but the watches stay where they are.
    std::vector<std::unique_ptr<LinuxFileWatch>> watches;
    // The bytes have reached the file when this returns, as f is flushed and closed on leaving. A
    // failed open ends only this function, not the test that called it.
    void append(const QByteArray &bytes)
    {
        QFile f(eventsPath);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    }
    // Lets the file watch deliver until the condition holds (at most five seconds).
    static bool waitFor(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(5000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asked again after the loop, so a condition met during the last pass counts even if the
        // deadline has run out.
        return condition();
    }
    // Runs the event loop for a fixed 150 ms of real time. It serves checks that nothing happened,
    // where there is no condition to wait for; the manual clock does not move meanwhile.
    static void settle()
    {
        QDeadlineTimer deadline(150);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Gives nothing both when the source has no entry and when its entry is another kind of
    // activity. The done message is looked up under the flash source, pending alerts under the
    // default one.
    std::optional<Activity::AgentAlert> shown(
        LiveActivityCenter::Source source = LiveActivityCenter::Source::agentAlert) const
    {
        const auto e = center.entry(source);
        if (!e || !std::holds_alternative<Activity::AgentAlert>(*e))
            return std::nullopt;
        return std::get<Activity::AgentAlert>(*e);
    }

    // Members are built in the order they are declared: center is made from clock, and settings
    // from store and login, so those three must stand before their users.
    ManualClock clock;
    LiveActivityCenter center;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings;
    QObject context;
    QString dir;
    QString eventsPath;
    QStringList posted;
    QList<Sound> sounds;
};

} // namespace

TEST_F(ClaudeAlertCenterTest, ApprovalsComeFirstAndAnswersClearThem)
{
    testenv::writeFile(eventsPath, event("old", "Notification")); // present before start: never handled
    auto alerts = makeCenter();
    alerts->start();
    // Starting twice must act like starting once. If the second call hooked up the watch again,
    // the idle prompt below could be posted twice, and posted is compared with a list of exactly
    // one message.
    alerts->start();
    settle();
    EXPECT_EQ(alerts->pendingCount(), 0);

    append(event("wait", "Notification", ",\"notification_type\":\"idle_prompt\""));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    // An idle prompt makes a waiting alert, a permission prompt an approval. The approval takes
    // over the display as soon as it is pending, while the waiting alert stays counted behind it.
    EXPECT_EQ(shown()->kind, AgentAlertKind::waiting);
    EXPECT_EQ(posted, QStringList {QStringLiteral("Claude is waiting for you")});
    EXPECT_EQ(sounds, QList<Sound> {Sound::agentWaiting});

    clock.advance(1000);
    append(event("shop", "Notification", ",\"notification_type\":\"permission_prompt\""));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
    EXPECT_EQ(shown()->project, QStringLiteral("shop"));
    EXPECT_EQ(shown()->kind, AgentAlertKind::approval);
    EXPECT_EQ(sounds.last(), Sound::agentNeedsApproval);
    // Idle while an approval is pending changes nothing.
    append(event("shop", "Notification", ",\"notification_type\":\"idle_prompt\""));
    settle();
    EXPECT_EQ(posted.size(), 2);
    EXPECT_EQ(shown()->kind, AgentAlertKind::approval);

    // A prompt submitted in the same session answers its approval. Only that session is cleared,
    // so the older waiting alert shows again, and its return posts no second message.
    append(event("shop", "UserPromptSubmit"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    EXPECT_EQ(shown()->project, QStringLiteral("wait"));
    EXPECT_EQ(posted.size(), 2);
}

TEST_F(ClaudeAlertCenterTest, StopFlashesDoneForFiveSecondsAndPosts)
{
    settings.setPlaySounds(false);
    auto alerts = makeCenter();
    alerts->start();
    // Two events in one write, a blank line, junk, and an event without a session between them.
    append(event("shop", "Notification") + "\nnot json\n{\"hook_event_name\":\"Stop\"}\n"
        + event("shop", "Stop", ",\"stop_hook_active\":\"true\""));
    // The flash is the last effect of the batch, so once it is there the earlier lines have been
    // handled too. The Stop also took away the approval that the same session had raised just
    // before.
    ASSERT_TRUE(waitFor([&] { return center.entry(LiveActivityCenter::Source::flash).has_value(); }));
    EXPECT_EQ(alerts->pendingCount(), 0);
    // The stop_hook_active sent above is the string "true", not a boolean, and so does not count
    // as an active stop hook.
    EXPECT_EQ(shown(LiveActivityCenter::Source::flash)->kind, AgentAlertKind::done);
    // The whole list is compared: the junk line and the Stop without a session must add no
    // message. A Notification without a type is taken as a request for approval.
    EXPECT_EQ(posted,
        (QStringList {QStringLiteral("Claude needs your approval"), QStringLiteral("Claude finished in shop")}));
    // Switching sounds off silences the sound callback but leaves the messages alone.
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_FALSE(alerts->isSweeping());
    // 4900 ms is just inside the five seconds; the next 200 ms make 5100 and end the flash.
    clock.advance(4900);
    EXPECT_TRUE(center.current().has_value());
    clock.advance(200);
    EXPECT_FALSE(center.current().has_value());

    append(event("b", "Notification") + event("b", "Stop", ",\"stop_hook_active\":true"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    settle();
    EXPECT_EQ(alerts->pendingCount(), 1); // an active stop hook is ignored
    const QByteArray noCwd = "{\"session_id\":\"c\",\"hook_event_name\":\"Notification\"}\n";
    // The first 20 bytes end inside the second key, at {"session_id":"c","h. The rest must be
    // joined to them, as neither piece is valid JSON alone. The event has no cwd, and still raises
    // an alert.
    append(noCwd.left(20));
    settle();
    EXPECT_EQ(alerts->pendingCount(), 1); // half a line waits for its line feed
    append(noCwd.mid(20));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
}

TEST_F(ClaudeAlertCenterTest, SweepDropsAnsweredAndStaleAlerts)
{
    auto alerts = makeCenter();
    alerts->start();
    const QString transcript = dir + QStringLiteral("/t.jsonl");
    testenv::writeFile(transcript, "{}\n");
    // The transcript is dated a minute before the alert, so it does not look like an answer yet.
    // Its time and the alert's are both taken from the manual clock and can be compared.
    const QDateTime past = clock.now().addSecs(-60);
    struct timeval tv[2];
    tv[0].tv_sec = tv[1].tv_sec = past.toSecsSinceEpoch();
    tv[0].tv_usec = tv[1].tv_usec = 0;
    utimes(QFile::encodeName(transcript).constData(), tv);
    append(event(
        "answered", "Notification", QByteArray(",\"transcript_path\":\"" + transcript.toUtf8() + "\"").constData()));
    append(event("stale", "Notification", ",\"transcript_path\":\"/nonexistent/t.jsonl\""));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
    EXPECT_TRUE(alerts->isSweeping());
    clock.advance(2000);
    // Neither an older transcript nor a missing one drops an alert. No waiting is needed here,
    // because advancing the clock runs the sweep itself.
    EXPECT_EQ(alerts->pendingCount(), 2);

    // The user answers in the agent: its transcript is written after the alert.
    const QDateTime later = clock.now().addSecs(5);
    tv[0].tv_sec = tv[1].tv_sec = later.toSecsSinceEpoch();
    utimes(QFile::encodeName(transcript).constData(), tv);
    clock.advance(2000);
    EXPECT_EQ(alerts->pendingCount(), 1);
    // With the two steps of 2 s before it, this makes 1800 s since the alerts were raised, and the
    // stale one is still kept. The 6 s that follow bring it to 1806 s, past the half hour.
    clock.advance(1796 * 1000);
    EXPECT_EQ(alerts->pendingCount(), 1);
    clock.advance(6000);
    EXPECT_EQ(alerts->pendingCount(), 0);
    EXPECT_FALSE(center.entry(LiveActivityCenter::Source::agentAlert).has_value());
    // Sweeping goes on only while something is pending, so it ends with the last alert.
    EXPECT_FALSE(alerts->isSweeping());
}

TEST_F(ClaudeAlertCenterTest, TheFileIsEmptiedOnceLargeAndReadThrough)
{
    auto alerts = makeCenter();
    alerts->start();
    const QByteArray stop = event("s", "UserPromptSubmit");
    QByteArray exact;
    // Each event is 78 bytes, so 420 of them fit, 32760 bytes in all. Seven spaces and a line feed
    // then bring the file to 32768. The events are prompts from a session with nothing pending,
    // and so raise no alert.
    while (exact.size() + stop.size() <= 32768 - 1)
        exact += stop;
    exact += QByteArray(32768 - exact.size() - 1, ' ') + "\n"; // exactly 32768 bytes
    ASSERT_EQ(exact.size(), 32768);
    append(exact);
    settle();
    // A file of exactly 32768 bytes is left alone; it must be larger to be emptied. The next event
    // takes it over the limit.
    EXPECT_EQ(QFileInfo(eventsPath).size(), 32768);
    append(event("after", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    EXPECT_EQ(QFileInfo(eventsPath).size(), 0);
    // After the trim the reading position must be back at 0. With the old one kept, this short
    // line would lie before it and never be seen.
    append(event("next", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
}

TEST_F(ClaudeAlertCenterTest, AFileThatCannotBeEmptiedIsNeverReadTwice)
{
    auto alerts = makeCenter();
    alerts->start();
    // An append-only file can be appended to but not emptied; the mark goes again whatever
    // happens, or the test folder could not be removed.
    struct AppendOnly
    {
        int fd = -1;
        int flags = 0;
        bool set = false;
        // Runs on each way out of the test, a failed assertion or a skip included. The flag is
        // cleared before the close because the ioctl needs the open descriptor.
        ~AppendOnly()
        {
            if (set) {
                flags &= ~FS_APPEND_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
    } mark;
    mark.fd = ::open(QFile::encodeName(eventsPath).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(mark.fd, 0);
    if (::ioctl(mark.fd, FS_IOC_GETFLAGS, &mark.flags) == 0) {
        mark.flags |= FS_APPEND_FL;
        // Linux lets only a process with CAP_LINUX_IMMUTABLE set this flag, so the test is also
        // skipped for an ordinary user. set stays false then, and the destructor leaves the flags
        // alone.
        mark.set = ::ioctl(mark.fd, FS_IOC_SETFLAGS, &mark.flags) == 0;
    }
    if (!mark.set)
        GTEST_SKIP() << "this file system cannot mark a file append-only";
    QByteArray bulk = event("first", "Notification");
    while (bulk.size() <= 32768)
        bulk += event("s", "UserPromptSubmit");
    append(bulk);
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    append(event("second", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
    settle();
    // The file is over the limit and fully read, yet keeps its size. The centre therefore has to
    // remember how far it got instead of starting again at 0, which would post "first" a second
    // time.
    EXPECT_GT(QFileInfo(eventsPath).size(), 32768);
    EXPECT_EQ(posted.size(), 2) << "old events were handled again";
}

TEST_F(ClaudeAlertCenterTest, TheReaderWaitsForAWriterHoldingTheLock)
{
    auto alerts = makeCenter();
    alerts->start();
    // A hook appends under the file lock; while it holds the lock nothing is read or emptied,
    // so a line it adds just before letting go is never cut off by the trim.
    const int fd = ::open(QFile::encodeName(eventsPath).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file, not to the process, so this one shuts out the centre's
    // own descriptor although both live in the same process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    QByteArray bulk = event("early", "Notification");
    while (bulk.size() <= 32768)
        bulk += event("s", "UserPromptSubmit");
    ASSERT_EQ(::write(fd, bulk.constData(), size_t(bulk.size())), ssize_t(bulk.size()));
    settle();
    EXPECT_EQ(alerts->pendingCount(), 0) << "read while a writer held the lock";
    const QByteArray late = event("late", "Notification");
    ASSERT_EQ(::write(fd, late.constData(), size_t(late.size())), ssize_t(late.size()));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
    // Emptied only after the late line was read as well: both alerts are counted, and nothing is
    // left in the file.
    EXPECT_EQ(QFileInfo(eventsPath).size(), 0);
}

TEST_F(ClaudeAlertCenterTest, ABusyLockPutsReadingOffAndARefusedTrimKeepsThePosition)
{
    // The watch and the lock as the test drives them, the same on any file system.
    FakeFileWatch watch;
    FakeFileLocks locks;
    // The sound callback is empty here, so raising an alert must not depend on having one.
    auto alerts = std::make_unique<ClaudeAlertCenter>(
        ClaudeAlertCenter::Dependencies {clock, center, settings, {}, watch, locks, files()});
    listen(*alerts);
    alerts->start();
    const QString folder = QFileInfo(eventsPath).absolutePath();
    // The folder is watched along with the file, since a file that was deleted or replaced can be
    // noticed only through its folder.
    EXPECT_EQ(watch.folders(), QStringList {folder});
    EXPECT_EQ(watch.files(), QStringList {eventsPath});

    locks.setHeld(true);
    locks.setTruncateRefused(true);
    QByteArray bulk = event("first", "Notification");
    while (bulk.size() <= 32768)
        bulk += event("s", "UserPromptSubmit");
    append(bulk);
    // The change is reported once. Every later attempt, including the one that succeeds after the
    // lock is let go, has to come from the centre trying again by itself.
    watch.changeFile(eventsPath);
    settle();
    EXPECT_EQ(alerts->pendingCount(), 0) << "read while a writer held the lock";
    EXPECT_GT(locks.attempts(), 2) << "never tried again";
    locks.setHeld(false);
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    // Everything was read but the trim was refused, so the position stays at the end of the bulk
    // and the next read must begin there.
    EXPECT_GT(QFileInfo(eventsPath).size(), 32768);

    append(event("second", "Notification"));
    watch.changeFile(eventsPath);
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
    EXPECT_EQ(posted.size(), 2) << "old events were handled again";

    // A replaced file leaves the watch; its folder's report puts it back.
    watch.replaceFile(eventsPath, folder);
    EXPECT_TRUE(watch.isWatchingFile(eventsPath));
}

TEST_F(ClaudeAlertCenterTest, TheWatchSurvivesTheFileBeingReplaced)
{
    auto alerts = makeCenter();
    alerts->start();
    ASSERT_TRUE(QFile::remove(eventsPath));
    settle();
    // Recreated by the hook's next append: read from its beginning.
    testenv::writeFile(eventsPath, event("one", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    append(event("two", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));

    // Replaced by a rename, as an atomic rewrite does.
    const QString other = dir + QStringLiteral("/Velmora/tmp-events");
    testenv::writeFile(other, event("three", "Notification"));
    // Both names are in one folder, so the rename swaps the file in one step. The path then leads
    // to another inode, and a watch on the old one would hear nothing of "four".
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(eventsPath).constData()), 0);
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 3; }));
    append(event("four", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 4; }));
}

// Deleted and made again at once, as long as before: most file systems hand the new file the old
// inode, and nothing but the folder's reports tells the two apart.
TEST_F(ClaudeAlertCenterTest, AFileMadeAgainIsReadFromItsStartWhateverItsInode)
{
    auto alerts = makeCenter();
    alerts->start();
    append(event("one", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    ASSERT_TRUE(QFile::remove(eventsPath));
    // Both events are 78 bytes long. A position of 78 kept from the deleted file would equal the
    // new file's size, and "two" would seem to be read already.
    testenv::writeFile(eventsPath, event("two", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
    ASSERT_TRUE(QFile::remove(eventsPath));
    // Two lines this time, 156 bytes. Reading on from 78 would find "ten" but miss "six", and the
    // count would stop at 3.
    testenv::writeFile(eventsPath, event("six", "Notification") + event("ten", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 4; }));
    settle();
    EXPECT_EQ(posted.size(), 4) << "an event was handled twice";
}

TEST_F(ClaudeAlertCenterTest, ALineWithoutItsLineFeedWaitsAndIsNotReadAgain)
{
    FakeFileWatch watch;
    FakeFileLocks locks;
    auto alerts = std::make_unique<ClaudeAlertCenter>(
        ClaudeAlertCenter::Dependencies {clock, center, settings, {}, watch, locks, files()});
    alerts->start();
    QByteArray line = event("long", "Notification", QByteArray(",\"pad\":\"") + QByteArray(8000, 'x') + "\"");
    append(line.left(6000));
    // Five reports arrive while the line is still open. Reading from the line's start each time
    // would cost 30000 bytes; instead the first 6000 are read once and kept until the rest comes.
    for (int i = 0; i < 5; ++i) {
        watch.changeFile(eventsPath);
        settle();
    }
    EXPECT_EQ(alerts->pendingCount(), 0);
    append(line.mid(6000));
    watch.changeFile(eventsPath);
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    EXPECT_EQ(locks.bytesRead(), quint64(line.size())) << "the unfinished line was read again";
}

TEST_F(ClaudeAlertCenterTest, AFileGrownByMegabytesIsReadASliceAtATime)
{
    FakeFileWatch watch;
    FakeFileLocks locks;
    auto alerts = std::make_unique<ClaudeAlertCenter>(
        ClaudeAlertCenter::Dependencies {clock, center, settings, {}, watch, locks, files()});
    alerts->start();
    // An event, a hole of 64 MiB (as a runaway writer or a sparse file leaves), then one more.
    append(event("before", "Notification"));
    {
        QFile f(eventsPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Growing the file this way fills it with zero bytes. The line feed appended next closes
        // them off as one junk line, so that "after" starts a line of its own.
        ASSERT_TRUE(f.resize(f.size() + (qint64(64) << 20)));
    }
    append("\n" + event("after", "Notification"));
    // Measured before the change is reported, because a file this large may be emptied once it is
    // read through.
    const quint64 size = quint64(QFileInfo(eventsPath).size());
    watch.changeFile(eventsPath);
    // The event loop has not run since the report, so at most one slice may have been read. The
    // others follow in later passes, and in the end each byte has been read exactly once.
    EXPECT_LE(locks.bytesRead(), quint64(ClaudeAlertCenter::kMaxReadBytes)) << "read whole at once";
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 2; }));
    EXPECT_EQ(locks.bytesRead(), size);
}

// The centre opens the file read-write to lock and empty it; its own reading must not count as a
// change, or one event keeps the GUI thread busy for good.
TEST_F(ClaudeAlertCenterTest, ReadingTheFileDoesNotWakeTheWatchAgain)
{
    LinuxFileWatch watch;
    int changes = 0;
    QObject::connect(&watch, &FileWatch::fileChanged, &context, [&] { ++changes; });
    auto alerts = std::make_unique<ClaudeAlertCenter>(
        ClaudeAlertCenter::Dependencies {clock, center, settings, {}, watch, FileLocks::system(), files()});
    alerts->start();
    append(event("one", "Notification"));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    // Lets the reports caused by the append itself arrive before the counter is reset. Nobody else
    // touches the file in the second wait, so a change counted there comes from the centre.
    settle();
    changes = 0;
    settle();
    EXPECT_EQ(changes, 0) << "the centre's own reads keep reporting changes";
}

TEST_F(ClaudeAlertCenterTest, TheInstalledHookFeedsTheCentre)
{
    ASSERT_TRUE(ClaudeHooks::install(files()));
    auto alerts = makeCenter();
    alerts->start();
    testenv::ChildProcess hook;
    hook.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ClaudeHooks::command(eventsPath)});
    // Trimmed to go without its line feed, as the command has to add one. Closing the channel next
    // gives the command the end of its input.
    hook.write(event("hooked", "Notification", ",\"notification_type\":\"permission_prompt\"").trimmed());
    hook.closeWriteChannel();
    ASSERT_TRUE(hook.waitForFinished(5000));
    ASSERT_TRUE(waitFor([&] { return alerts->pendingCount() == 1; }));
    EXPECT_EQ(shown()->project, QStringLiteral("hooked"));
}
