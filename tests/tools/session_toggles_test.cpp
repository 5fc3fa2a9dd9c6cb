// Keep awake, lock screen, eject and screenshots against python-dbusmock's logind template and
// scripted screen saver, UDisks2 and screenshot portal mocks on a private session bus (run under
// dbus-run-session): the exact calls, their order, and what is held afterwards.
#include "platform/clock/clock.h"
#include "platform/dbus/session_bus.h"
#include "platform/session/logind_session.h"
#include "platform/toggles/disk_ejector.h"
#include "platform/toggles/keep_awake_backend.h"
#include "platform/toggles/lock_screen_backend.h"
#include "platform/toggles/screenshot_backend.h"
#include "support/bus_settled.h"
#include "support/child_process.h"
#include "support/test_env.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Qt keeps one shared session connection per process, so the mocks' control calls and the backends
// under test all talk over the same one.
QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

// Runs python-dbusmock in a child process for as long as the object lives. The constructor returns
// once the service name is on the bus or 20 seconds have passed, and the destructor waits for the
// name to go again.
class Mock
{
public:
    Mock(const QString &service, const QStringList &args)
        : m_service(service)
    {
        // Python's errors go straight to the test's own output; without this a template that fails
        // to load would show up only as a name that never appears.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Whatever follows --session comes from the caller: either "--template" with a template
        // name or file, or a bare service name, object path and interface for an empty mock.
        m_process.start(QStringLiteral("/usr/bin/python3"),
            QStringList {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session")} + args);
        // The wait runs the event loop until the name is owned. A constructor can't use gtest's
        // ASSERT macros, so the result is kept for ok(), which each test asserts before it relies
        // on the mock.
        m_ok = QTest::qWaitFor([service] { return bus().interface()->isServiceRegistered(service).value(); }, 20000);
    }
    ~Mock()
    {
        // The process is stopped first and the bus is polled afterwards. A later mock of the same
        // name, as in the loops below, would otherwise find the old registration and take itself
        // for started.
        m_process.terminate();
        m_process.waitForFinished(5000);
        (void)QTest::qWaitFor([this] { return !bus().interface()->isServiceRegistered(m_service).value(); }, 5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }

    // Sends one call and blocks up to 10 seconds for the reply. An error comes back as a message
    // of another type, not as an exception. The C++ type of each argument sets its D-Bus type,
    // which is why callers write 1000u for an unsigned user id.
    QDBusMessage call(
        const QString &path, const QString &interface, const QString &method, const QVariantList &args = {}) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(m_service, path, interface, method);
        m.setArguments(args);
        // QDBus::Block runs no event loop, so queued work of the backend under test doesn't
        // proceed while a mock is being asked.
        return bus().call(m, QDBus::Block, 10000);
    }
    // The mocked methods called on path, in order ("Inhibit", "Lock", …).
    [[nodiscard]] QStringList calls(const QString &path) const
    {
        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls"));
        QStringList out;
        // An error reply reads as an empty list, the same as an object on which nothing was
        // called.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return out;
        // GetCalls answers with an array of structures: a timestamp, the method's name and its
        // arguments. The fields must be read in this order, and each begin needs its matching end.
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            arg.beginStructure();
            qulonglong time = 0;
            QString method;
            arg >> time >> method;
            QVariant args;
            // The arguments are read only to step past them; the tests compare names and their
            // order. The mock's log is cumulative, so counts grow over a test.
            arg >> args;
            arg.endStructure();
            out << method;
        }
        arg.endArray();
        return out;
    }

private:
    QString m_service;
    testenv::ChildProcess m_process;
    // Stays false unless the wait in the constructor sees the name.
    bool m_ok = false;
};

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");

QString saverTemplate()
{
    // TOOLS_TEST_DIR is a string literal set by the build and joined to the file name at compile
    // time, so the template is found whatever the working directory is.
    return QStringLiteral(TOOLS_TEST_DIR "/screen_saver_mock.py");
}

// The block inhibitors held now.
int inhibitors(const Mock &logind)
{
    // ListInhibitors answers with one structure per lock: what, who, why, mode, user id and
    // process id, read below in that order.
    const QDBusMessage reply
        = logind.call(kLoginPath, QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    int count = 0;
    arg.beginArray();
    while (!arg.atEnd()) {
        arg.beginStructure();
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        arg >> what >> who >> why >> mode >> uid >> pid;
        // The structure is closed before the delay check, because the continue below must leave
        // the cursor between two array entries and not inside one.
        arg.endStructure();
        // The session's own sleep delay (screen time saves before a sleep) is not keep-awake's.
        if (mode == QStringLiteral("delay"))
            continue;
        // Each lock that counts is also checked for its kind, so a lock of the wrong sort fails
        // the test even where the number is right. These are EXPECT and not ASSERT because the
        // function returns a value.
        EXPECT_EQ(what, QStringLiteral("idle:sleep"));
        EXPECT_EQ(mode, QStringLiteral("block"));
        ++count;
    }
    arg.endArray();
    return count;
}

// Turns a call that answers through a callback into one that returns its outcome. The answer may
// come inside start or later from the event loop; qWaitFor tests its condition before it waits, so
// both work.
ToggleOutcome waitFor(const std::function<void(ToggleBackend::Done)> &start, int ms = 20000)
{
    std::optional<ToggleOutcome> outcome;
    start([&](const ToggleOutcome &o) { outcome = o; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, ms));
    return outcome.value_or(ToggleOutcome::failed(QStringLiteral("no answer")));
}

} // namespace

// Follows one backend through on, off, a quick on-off-on and its destruction. The saver's log is
// never cleared, so the expected UnInhibit counts build up: 1 after the first off, 2 after the
// quick switching, 3 after the backend is gone.
TEST(KeepAwake, HoldsBothInhibitorsUntilSwitchedOffOrGone)
{
    SessionBus followed {bus()};
    Mock logind(kLogin, {QStringLiteral("--template"), QStringLiteral("logind")});
    Mock saver(kSaver, {QStringLiteral("--template"), saverTemplate()});
    ASSERT_TRUE(logind.ok() && saver.ok());
    LogindSession session(bus());
    {
        KeepAwakeBackend keep(session, followed);
        EXPECT_FALSE(waitFor([&](auto done) { keep.setOn(true, done); }).isFailure());
        EXPECT_EQ(inhibitors(logind), 1);
        // Comparing the whole list also rules out a second Inhibit or any other recorded call on
        // this path.
        EXPECT_EQ(saver.calls(kSaverPath), QStringList {QStringLiteral("Inhibit")});

        EXPECT_FALSE(waitFor([&](auto done) { keep.setOn(false, done); }).isFailure());
        // The releases are polled for, since the answer to switching off need not wait until both
        // services show them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return inhibitors(logind) == 0; }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return saver.calls(kSaverPath).size() == 2; }, 10000));
        EXPECT_EQ(saver.calls(kSaverPath).last(), QStringLiteral("UnInhibit"));

        // On, off, on before any answer: exactly one of each is held at the end.
        std::optional<ToggleOutcome> last;
        // The three calls follow each other without the event loop running, so no reply can be
        // handled between them. Only the last callback is kept, as only the final state counts.
        keep.setOn(true, [](const ToggleOutcome &) {});
        keep.setOn(false, [](const ToggleOutcome &) {});
        keep.setOn(true, [&](const ToggleOutcome &o) { last = o; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return last.has_value(); }, 20000));
        EXPECT_FALSE(last->isFailure());
        // A count of 1 shows both that the last request took effect and that the lock from the
        // first one isn't still held beside it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return inhibitors(logind) == 1; }, 10000));
        // The stale cookie was handed back: two Inhibit calls, one UnInhibit for them.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return saver.calls(kSaverPath).count(QStringLiteral("UnInhibit")) == 2; }, 10000));
        // Checked inside the scope, so that what the releases below prove is that the destructor
        // let go of something really held.
        EXPECT_TRUE(keep.holdsInhibitor() && keep.holdsCookie());
    } // the app quits with keep awake on
    EXPECT_TRUE(QTest::qWaitFor([&] { return inhibitors(logind) == 0; }, 10000));
    // No polling here: D-Bus keeps the order of messages from one connection to one service, so an
    // UnInhibit sent by the destructor arrives before this GetCalls.
    EXPECT_EQ(saver.calls(kSaverPath).count(QStringLiteral("UnInhibit")), 3);
}

// One service is enough for keep awake to succeed; only when both are absent does switching on
// fail. No login manager mock is started in this test at all.
TEST(KeepAwake, WorksWithEitherServiceAndFailsWithNeither)
{
    SessionBus followed {bus()};
    LogindSession session(bus());
    {
        Mock saver(kSaver, {QStringLiteral("--template"), saverTemplate()});
        ASSERT_TRUE(saver.ok());
        // Declared after the saver and so destroyed before it, which lets the backend hand back
        // its cookie while the service still answers.
        KeepAwakeBackend keep(session, followed);
        EXPECT_FALSE(waitFor([&](auto done) { keep.setOn(true, done); }).isFailure()); // no login manager here
        EXPECT_TRUE(keep.holdsCookie());
        EXPECT_FALSE(keep.holdsInhibitor());
    }
    // The saver's destructor has waited for its name to vanish, so this second backend finds
    // neither service.
    KeepAwakeBackend keep(session, followed);
    const ToggleOutcome outcome = waitFor([&](auto done) { keep.setOn(true, done); });
    EXPECT_TRUE(outcome.isFailure());
    // The message has to name both services, since either of them would have been enough.
    EXPECT_TRUE(outcome.detail.contains(QStringLiteral("login manager"))) << outcome.detail.toStdString();
    EXPECT_TRUE(outcome.detail.contains(QStringLiteral("screen saver"))) << outcome.detail.toStdString();
}

// In both cases the login manager's Lock is recorded but locks nothing, as the stock template only
// logs it. Whether the screen saver's Lock takes decides the outcome, so a call that merely
// returns without error doesn't count as a lock.
TEST(LockScreen, CountsOnlyALockThatShows)
{
    SessionBus followed {bus()};
    // This id has to agree with the AddSession call and with the end of kSessionPath, all "c7". It
    // is set before LogindSession is built.
    qputenv("XDG_SESSION_ID", "c7");
    const struct
    {
        const char *name;
        // Pasted unquoted into the template's JSON parameters, giving {"locks": true} or {"locks":
        // false}, so it must be a JSON literal and not Python's True.
        const char *locks; // does the screen saver's Lock take?
        bool ok;
    } cases[] = {
        {"the login manager asks, nobody locks; the screen saver does", "true", true},
        {"no screen locker at all", "false", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // New mocks for each case start with empty call logs; otherwise the Lock recorded in the
        // first case would satisfy the checks of the second.
        Mock logind(kLogin, {QStringLiteral("--template"), QStringLiteral("logind")});
        Mock saver(kSaver,
            {QStringLiteral("--template"), saverTemplate(), QStringLiteral("--parameters"),
                QStringLiteral("{\"locks\": %1}").arg(QString::fromUtf8(c.locks))});
        ASSERT_TRUE(logind.ok() && saver.ok());
        // Adds the session object at kSessionPath: id, seat, user id, user name and whether it is
        // active. The template starts without this session.
        logind.call(kLoginPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"),
            {QStringLiteral("c7"), QStringLiteral("seat0"), 1000u, QStringLiteral("ada"), true});
        LogindSession session(bus());
        LockScreenBackend lock(session, followed, Clock::system());
        const ToggleOutcome outcome = waitFor([&](auto done) { lock.trigger({}, done); });
        EXPECT_EQ(outcome.isFailure(), !c.ok) << outcome.detail.toStdString();
        // Both services must have been asked in both cases: the login manager's unanswered request
        // leads on to the screen saver, not straight to a failure.
        EXPECT_TRUE(logind.calls(kSessionPath).contains(QStringLiteral("Lock")));
        EXPECT_TRUE(saver.calls(kSaverPath).contains(QStringLiteral("Lock")));
        if (!c.ok) {
            EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("no screen locker answered")));
        }
    }
}

// With no screen saver on the bus, the session's LockedHint is the only sign of a lock. AddMethod
// replaces the template's Lock with one line of Python that sets the hint and announces the
// change; the two empty strings are its input and output signatures.
TEST(LockScreen, TheSessionsLockedHintIsEnough)
{
    SessionBus followed {bus()};
    qputenv("XDG_SESSION_ID", "c7");
    Mock logind(kLogin, {QStringLiteral("--template"), QStringLiteral("logind")});
    ASSERT_TRUE(logind.ok());
    logind.call(kLoginPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"),
        {QStringLiteral("c7"), QStringLiteral("seat0"), 1000u, QStringLiteral("ada"), true});
    // A locker that follows the session's Lock signal.
    logind.call(kSessionPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"),
        {QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), QString(), QString(),
            QStringLiteral("self.UpdateProperties('org.freedesktop.login1.Session', {'LockedHint': True})")});
    LogindSession session(bus());
    LockScreenBackend lock(session, followed, Clock::system());
    const ToggleOutcome outcome = waitFor([&](auto done) { lock.trigger({}, done); });
    EXPECT_FALSE(outcome.isFailure()) << outcome.detail.toStdString();
}

// The mock's objects cover one disk to eject and several that must be left alone. Each object path
// has its own call log, so the checks go object by object.
TEST(EjectDisks, UnmountsThenEjectsOnlyExternalDisks)
{
    Mock udisks(QStringLiteral("org.freedesktop.UDisks2"),
        {QStringLiteral("--template"), QStringLiteral(TOOLS_TEST_DIR "/udisks_mock.py")});
    ASSERT_TRUE(udisks.ok());
    DiskEjector eject(bus());
    // The probe is asynchronous: availability turns true only after the event loop has handled the
    // reply, hence the wait before trigger.
    eject.probe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return eject.isAvailable(); }, 10000));
    EXPECT_FALSE(waitFor([&](auto done) { eject.trigger({}, done); }).isFailure());
    const QString root = QStringLiteral("/org/freedesktop/UDisks2");
    // One-element lists, so a repeated Unmount or Eject fails as well as a missing one.
    EXPECT_EQ(udisks.calls(root + QStringLiteral("/block_devices/sdb1")), QStringList {QStringLiteral("Unmount")});
    EXPECT_EQ(udisks.calls(root + QStringLiteral("/drives/stick")), QStringList {QStringLiteral("Eject")});
    // Not mounted, ignored, the system's own, mount points of another type: untouched.
    for (const char *untouched : {"/block_devices/sdb2", "/block_devices/sdb3", "/block_devices/nvme0n1p2",
             "/block_devices/sdb4", "/drives/ssd"})
        EXPECT_TRUE(udisks.calls(root + QLatin1String(untouched)).isEmpty()) << untouched;
}

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A capture tool that must not run while the portal answers: it logs that it was called.
CommandRunner toolThatLogs(const QString &dir)
{
    // The script takes the name of a real capture tool and sits in the only directory handed to
    // the CommandRunner, so an installed maim isn't the one that runs.
    const QString path = dir + QStringLiteral("/maim");
    testenv::writeFile(path,
        QStringLiteral("#!/bin/sh\necho \"maim $*\" >> '%1/calls.log'\nprintf tool > \"$2\"\n").arg(dir).toUtf8());
    // The script can be started only with the execute bit, which is set here explicitly.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return CommandRunner({dir});
}

} // namespace

// Once a portal is found, its answer is final: success, cancellation and failure are each passed
// on, and none of them falls back to the tool. Each case starts a new portal mock with its own
// scripted answer.
TEST(Screenshot, ThePortalTakesPrecedenceAndItsAnswerDecides)
{
    SessionBus followed {bus()};
    const QString work = testenv::freshDir(QStringLiteral("portal"));
    const QString picture = work + QStringLiteral("/portal-capture.png");
    // The spaces and dots in the name check that the path is passed on whole.
    const QString target = work + QStringLiteral("/Desktop/Screenshot 2026-12-12 at 23.15.02.png");
    const struct
    {
        const char *name;
        // JSON for the mock template. The portal names its picture by URI, so the local path is
        // turned into a file URL. In the portal's protocol response 0 is success, 1 a cancellation
        // by the user and 2 another end.
        QString parameters; // the portal's answer
        // False makes the test pass an empty target, which sends the picture to the clipboard
        // callback.
        bool toFile;
        ToggleOutcome::Kind kind;
    } cases[] = {
        {"taken, moved into the Desktop",
            QStringLiteral(R"({"uri": "%1"})").arg(QUrl::fromLocalFile(picture).toString()), true,
            ToggleOutcome::Kind::done},
        {"taken, onto the clipboard", QStringLiteral(R"({"uri": "%1"})").arg(QUrl::fromLocalFile(picture).toString()),
            false, ToggleOutcome::Kind::done},
        {"an older portal's own request path",
            QStringLiteral(R"({"uri": "%1", "request_path": "/org/freedesktop/portal/desktop/request/old/1"})")
                .arg(QUrl::fromLocalFile(picture).toString()),
            true, ToggleOutcome::Kind::done},
        {"cancelled by the user", QStringLiteral(R"({"response": 1})"), true, ToggleOutcome::Kind::cancelled},
        {"the portal failed", QStringLiteral(R"({"response": 2})"), true, ToggleOutcome::Kind::failed},
        {"taken but no file named", QStringLiteral(R"({"response": 0})"), true, ToggleOutcome::Kind::failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers would spoil later cases: the first one leaves a target file behind, while the
        // cancelled one expects that there is none.
        QFile::remove(target);
        QFile::remove(work + QStringLiteral("/calls.log"));
        // Written anew each time, because a successful case with a target moves the picture away.
        testenv::writeFile(picture, "portal");
        Mock portal(kPortal,
            {QStringLiteral("--template"), QStringLiteral(TOOLS_TEST_DIR "/screenshot_portal_mock.py"),
                QStringLiteral("--parameters"), c.parameters});
        ASSERT_TRUE(portal.ok());
        QStringList clipboard;
        // The callback keeps the file's content and not its path, so the check below doesn't
        // depend on what becomes of the file after the callback returns.
        ScreenshotBackend capture(toolThatLogs(work), followed, [&](const QString &file) {
            clipboard << QString::fromUtf8(testenv::readFile(file));
            return true;
        });
        capture.probePortal();
        // Triggering before the probe has been answered would leave open which way the capture
        // goes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.hasPortal(); }, 10000));
        const ToggleOutcome outcome = waitFor([&](auto done) { capture.trigger(c.toFile ? target : QString(), done); });
        EXPECT_EQ(outcome.kind, c.kind) << outcome.detail.toStdString();
        EXPECT_EQ(portal.calls(kPortalPath).count(QStringLiteral("Screenshot")), 1);
        // The script creates the log on its first run, so a missing file proves that it never ran.
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/calls.log"))) << "the tool ran beside the portal";
        if (c.kind == ToggleOutcome::Kind::done && c.toFile) {
            EXPECT_EQ(testenv::readFile(target), QByteArray("portal"));
            EXPECT_FALSE(QFileInfo::exists(picture)) << "moved, not copied";
        }
        if (c.kind == ToggleOutcome::Kind::done && !c.toFile) {
            EXPECT_EQ(clipboard, QStringList {QStringLiteral("portal")});
        }
        // After a cancellation or a failure nothing may reach the user: no target file and no
        // clipboard content.
        if (c.kind != ToggleOutcome::Kind::done) {
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_TRUE(clipboard.isEmpty());
        }
    }
}

TEST(Screenshot, WithoutAPortalTheToolCaptures)
{
    SessionBus followed {bus()};
    const QString work = testenv::freshDir(QStringLiteral("noportal"));
    const QString target = work + QStringLiteral("/Screenshot.png");
    ScreenshotBackend capture(toolThatLogs(work), followed, nullptr);
    capture.probePortal(); // nobody answers on this bus
    // Asserted without waiting: the tool alone makes the backend available.
    ASSERT_TRUE(capture.isAvailable());
    const ToggleOutcome outcome = waitFor([&](auto done) { capture.trigger(target, done); });
    EXPECT_EQ(outcome.kind, ToggleOutcome::Kind::done) << outcome.detail.toStdString();
    const QByteArray calls = testenv::readFile(work + QStringLiteral("/calls.log"));
    // The script writes one line per run, so a single newline means a single run, and the prefix
    // fixes -s as the first argument.
    EXPECT_TRUE(calls.startsWith("maim -s ") && calls.count('\n') == 1) << calls.toStdString();
    EXPECT_EQ(testenv::readFile(target), QByteArray("tool"));
}

// Three scopes, each with its own set of services. Leaving a scope destroys its backends and
// mocks, and a mock waits for its name to vanish, so no service carries over into the next scope.
TEST(SessionToggles, OfferedOnlyWhileTheirServiceAnswers)
{
    SessionBus followed {bus()};
    qputenv("XDG_SESSION_ID", "c7");
    // Every probe answered, and the probes those answers led to.
    const auto settled = [](const QStringList &peers = {}) { ASSERT_TRUE(testenv::busSettled(peers, 3)); };
    {
        // Nobody on the bus: neither is offered, and each says why.
        LogindSession session(bus());
        KeepAwakeBackend keep(session, followed);
        LockScreenBackend lock(session, followed, Clock::system());
        // A check that something is not offered means little while probes are still open, as false
        // could just mean "no answer yet". The bus is therefore left to settle first.
        settled();
        EXPECT_FALSE(keep.isAvailable());
        EXPECT_FALSE(lock.isAvailable());
        EXPECT_EQ(lock.unavailableReason(), QStringLiteral("no screen locker found"));

        // A screen saver that comes later is found through its name: both are offered.
        Mock saver(kSaver, {QStringLiteral("--template"), saverTemplate()});
        ASSERT_TRUE(saver.ok());
        // The same two backends as above, not new ones: they must notice the service appear.
        EXPECT_TRUE(QTest::qWaitFor([&] { return keep.isAvailable() && lock.isAvailable(); }, 10000));
        EXPECT_EQ(lock.screenSaver(), kSaver);
    }
    {
        // The login manager alone, without a session for us: keep awake only.
        Mock logind(kLogin, {QStringLiteral("--template"), QStringLiteral("logind")});
        // XDG_SESSION_ID says c7, but without an AddSession call the login manager knows no such
        // session.
        ASSERT_TRUE(logind.ok());
        LogindSession session(bus());
        KeepAwakeBackend keep(session, followed);
        LockScreenBackend lock(session, followed, Clock::system());
        EXPECT_TRUE(QTest::qWaitFor([&] { return keep.isAvailable(); }, 10000));
        // Waiting for keep awake alone isn't enough, as the lock screen's own probe may still be
        // under way.
        settled({kLogin});
        EXPECT_FALSE(lock.isAvailable());
        EXPECT_TRUE(keep.unavailableReason().contains(QStringLiteral("login manager")));
    }
    {
        // With our session known, the login manager can lock it.
        Mock logind(kLogin, {QStringLiteral("--template"), QStringLiteral("logind")});
        ASSERT_TRUE(logind.ok());
        logind.call(kLoginPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"),
            {QStringLiteral("c7"), QStringLiteral("seat0"), 1000u, QStringLiteral("ada"), true});
        LogindSession session(bus());
        LockScreenBackend lock(session, followed, Clock::system());
        EXPECT_TRUE(QTest::qWaitFor([&] { return lock.isAvailable(); }, 10000));
        // Empty, so the offer rests on the login manager and not on a screen saver.
        EXPECT_TRUE(lock.screenSaver().isEmpty());
    }
}

TEST(LockScreen, TheDesktopsOwnLockerLocks)
{
    SessionBus followed {bus()};
    // No login manager, no org.freedesktop.ScreenSaver: only the desktop's own locker.
    const QString gnome = QStringLiteral("org.gnome.ScreenSaver");
    const QString gnomePath = QStringLiteral("/org/gnome/ScreenSaver");
    // Started without a template: the three arguments are the service name, object path and main
    // interface, and the object begins without methods or properties of its own.
    Mock locker(gnome, {gnome, gnomePath, gnome});
    ASSERT_TRUE(locker.ok());
    const QString mock = QStringLiteral("org.freedesktop.DBus.Mock");
    // Lock and GetActive below share this property, so GetActive answers true only after Lock has
    // been called.
    locker.call(gnomePath, mock, QStringLiteral("AddProperty"), {gnome, QStringLiteral("Active"), false});
    locker.call(gnomePath, mock, QStringLiteral("AddMethod"),
        {gnome, QStringLiteral("Lock"), QString(), QString(),
            QStringLiteral("self.Set('%1', 'Active', True)").arg(gnome)});
    // "b" declares a boolean result; dbusmock returns whatever the code assigns to ret.
    locker.call(gnomePath, mock, QStringLiteral("AddMethod"),
        {gnome, QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
            QStringLiteral("ret = self.Get('%1', 'Active')").arg(gnome)});

    LogindSession session(bus());
    LockScreenBackend lock(session, followed, Clock::system());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lock.isAvailable(); }, 10000));
    // The backend reports which service it settled on, here the desktop's own.
    EXPECT_EQ(lock.screenSaver(), gnome);
    const ToggleOutcome outcome = waitFor([&](auto done) { lock.trigger({}, done); });
    EXPECT_FALSE(outcome.isFailure()) << outcome.detail.toStdString();
    EXPECT_TRUE(locker.calls(gnomePath).contains(QStringLiteral("Lock")));
}
