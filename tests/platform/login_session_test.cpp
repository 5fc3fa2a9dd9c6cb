// The login manager back-end against python-dbusmock's logind template on a private session
// bus (run under dbus-run-session), handed to the back-end in place of the system bus.
#include "platform/session/logind_session.h"
#include "support/child_process.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");

class MockLogind
{
public:
    MockLogind()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                QStringLiteral("--template"), QStringLiteral("logind")});
        auto *bus = QDBusConnection::sessionBus().interface();
        m_ok = QTest::qWaitFor([bus] { return bus->isServiceRegistered(kService).value(); }, 10000);
    }
    ~MockLogind()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    void prepareForSleep(bool start) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
        m << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep")
          << QStringLiteral("b") << QVariant::fromValue(QVariantList {QVariant::fromValue(QDBusVariant(start))});
        QDBusConnection::sessionBus().call(m);
    }
    // Calls a method of the mock's manager object (its own Mock methods included).
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {},
        const QString &path = QStringLiteral("/org/freedesktop/login1")) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, path, interface, method);
        m.setArguments(args);
        return QDBusConnection::sessionBus().call(m);
    }
    // The inhibitors' "what" and "mode" fields.
    QStringList inhibitors() const
    {
        const QDBusMessage reply
            = call(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
        QStringList out;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return out;
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            arg.beginStructure();
            arg >> what >> who >> why >> mode >> uid >> pid;
            arg.endStructure();
            out << what + QLatin1Char(' ') + mode;
        }
        arg.endArray();
        return out;
    }

private:
    testenv::ChildProcess m_process;
    bool m_ok = false;
};

} // namespace

TEST(LogindSession, SleepAndWakeFollowPrepareForSleep)
{
    MockLogind logind;
    ASSERT_TRUE(logind.ok());
    LogindSession session(QDBusConnection::sessionBus());
    QSignalSpy sleeping(&session, &LoginSession::aboutToSleep);
    QSignalSpy resumed(&session, &LoginSession::resumed);

    logind.prepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeping.count() == 1; }, 5000));
    EXPECT_EQ(resumed.count(), 0);
    logind.prepareForSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resumed.count() == 1; }, 5000));
    EXPECT_EQ(sleeping.count(), 1);
}

TEST(LogindSession, HoldsASleepDelayThatTheSaversRunUnder)
{
    MockLogind logind;
    ASSERT_TRUE(logind.ok());
    LogindSession session(QDBusConnection::sessionBus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.holdsSleepDelay(); }, 5000));
    EXPECT_EQ(logind.inhibitors(), QStringList {QStringLiteral("sleep delay")});

    // The receivers save while the delay still stands; then it is let go.
    QStringList seen;
    QObject::connect(&session, &LoginSession::aboutToSleep, [&] { seen = logind.inhibitors(); });
    logind.prepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 5000));
    EXPECT_EQ(seen, QStringList {QStringLiteral("sleep delay")});
    EXPECT_FALSE(session.holdsSleepDelay());
    EXPECT_TRUE(QTest::qWaitFor([&] { return logind.inhibitors().isEmpty(); }, 5000));

    // Awake again: held again for the next sleep.
    logind.prepareForSleep(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.holdsSleepDelay(); }, 5000));
    EXPECT_EQ(logind.inhibitors(), QStringList {QStringLiteral("sleep delay")});
}

// One that only listens still follows the sleeps and wakes, and asks the manager for nothing that
// changes the machine: no sleep delay at start, no block inhibitor, no lock.
TEST(LogindSession, ListeningOnlyTakesNoInhibitorAndLocksNothing)
{
    MockLogind logind;
    ASSERT_TRUE(logind.ok());
    LogindSession session(QDBusConnection::sessionBus(), LogindSession::Access::listenOnly);
    QSignalSpy sleeping(&session, &LoginSession::aboutToSleep);
    QSignalSpy resumed(&session, &LoginSession::resumed);

    std::optional<QString> inhibitError;
    bool handedOut = true;
    session.inhibitIdleAndSleep(QStringLiteral("test"), [&](std::unique_ptr<SessionInhibitor> held, const QString &e) {
        handedOut = held != nullptr;
        inhibitError = e;
    });
    std::optional<QString> lockError;
    session.lockSession([&](const QString &e) { lockError = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitError && lockError; }, 5000));
    EXPECT_FALSE(handedOut);
    EXPECT_FALSE(inhibitError->isEmpty());
    EXPECT_FALSE(lockError->isEmpty());

    logind.prepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeping.count() == 1; }, 5000));
    logind.prepareForSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resumed.count() == 1; }, 5000));
    EXPECT_FALSE(session.holdsSleepDelay());
    EXPECT_TRUE(logind.inhibitors().isEmpty()) << logind.inhibitors().join(u',').toStdString();
}

TEST(LogindSession, FollowsTheSessionsLockedHint)
{
    MockLogind logind;
    ASSERT_TRUE(logind.ok());
    const QString mock = QStringLiteral("org.freedesktop.DBus.Mock");
    ASSERT_EQ(logind
                  .call(mock, QStringLiteral("AddSession"),
                      {QStringLiteral("c7"), QStringLiteral("seat0"), QVariant::fromValue(uint(1000)),
                          QStringLiteral("someone"), true})
                  .type(),
        QDBusMessage::ReplyMessage);
    const QString path = QStringLiteral("/org/freedesktop/login1/session/c7");
    const QByteArray before = qgetenv("XDG_SESSION_ID");
    qputenv("XDG_SESSION_ID", "c7");
    LogindSession session(QDBusConnection::sessionBus());
    qputenv("XDG_SESSION_ID", before);
    QSignalSpy locked(&session, &LoginSession::lockedChanged);

    // Only changes are told; the mock sets the hint as a locker would.
    const QString iface = QStringLiteral("org.freedesktop.login1.Session");
    auto setHint = [&](bool on) { logind.call(iface, QStringLiteral("SetLockedHint"), {on}, path); };
    // Give the session lookup time to subscribe before the first change.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            setHint(true);
            return locked.count() == 1;
        },
        5000));
    EXPECT_TRUE(session.isLocked());
    setHint(true);
    setHint(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return locked.count() == 2; }, 5000));
    EXPECT_FALSE(locked.at(1).at(0).toBool());
    EXPECT_FALSE(session.isLocked());
}
