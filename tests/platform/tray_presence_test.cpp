// The tray back-end against a stand-in status-notifier watcher (python3-dbusmock) on a private
// session bus (run under dbus-run-session): the watcher arrives after the app, its host
// registers late, and the watcher goes away.
#include "platform/tray/status_notifier_presence.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");

QDBusMessage mock(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
}

class MockWatcher
{
public:
    explicit MockWatcher(bool hostRegistered)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QStringLiteral(PLATFORM_TEST_DIR "/status_notifier_watcher.py"), QStringLiteral("-p"),
                hostRegistered ? QStringLiteral(R"({"host": true})") : QStringLiteral(R"({"host": false})")});
        auto *bus = QDBusConnection::sessionBus().interface();
        m_ok = QTest::qWaitFor([bus] { return bus->isServiceRegistered(kService).value(); }, 10000);
    }
    ~MockWatcher() { stop(); }
    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    void registerHost() const
    {
        QDBusMessage set = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << kService << QStringLiteral("IsStatusNotifierHostRegistered") << QVariant::fromValue(QDBusVariant(true));
        QDBusConnection::sessionBus().call(set);
        QDBusMessage registered = mock(QStringLiteral("EmitSignal"));
        registered << kService << QStringLiteral("StatusNotifierHostRegistered") << QString() << QVariantList();
        QDBusConnection::sessionBus().call(registered);
    }

private:
    QProcess m_process;
    bool m_ok = false;
};

} // namespace

TEST(StatusNotifierPresence, FollowsAWatcherThatStartsLateAndItsHost)
{
    StatusNotifierPresence presence(QDBusConnection::sessionBus());
    QSignalSpy changes(&presence, &TrayPresence::availableChanged);
    QTest::qWait(200);
    EXPECT_FALSE(presence.isAvailable());

    {
        MockWatcher watcher(false); // a watcher without a host is no tray yet
        ASSERT_TRUE(watcher.ok());
        QTest::qWait(300);
        EXPECT_FALSE(presence.isAvailable());
        watcher.registerHost();
        ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAvailable(); }, 5000));
        watcher.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !presence.isAvailable(); }, 5000));
    }
    MockWatcher withHost(true);
    ASSERT_TRUE(withHost.ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAvailable(); }, 5000));
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(0).at(0).toBool(), true);
    EXPECT_EQ(changes.at(1).at(0).toBool(), false);
    EXPECT_EQ(changes.at(2).at(0).toBool(), true);
}
