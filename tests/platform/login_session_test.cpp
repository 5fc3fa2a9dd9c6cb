// The login manager back-end against python-dbusmock's logind template on a private session
// bus (run under dbus-run-session), handed to the back-end in place of the system bus.
#include "platform/session/logind_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");

class MockLogind
{
public:
    MockLogind()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), QStringLiteral("--template"),
                QStringLiteral("logind")});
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
        m << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep") << QStringLiteral("b")
          << QVariant::fromValue(QVariantList {QVariant::fromValue(QDBusVariant(start))});
        QDBusConnection::sessionBus().call(m);
    }

private:
    QProcess m_process;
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
