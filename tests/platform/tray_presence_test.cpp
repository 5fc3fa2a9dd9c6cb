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

namespace {

// The broken item of broken_tray_item.py, on a bus name of its own.
class BrokenItem
{
public:
    explicit BrokenItem(const QString &kind)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QStringLiteral(PLATFORM_TEST_DIR "/broken_tray_item.py"), QStringLiteral("-p"),
                QStringLiteral(R"({"kind": "%1"})").arg(kind)});
        auto *bus = QDBusConnection::sessionBus().interface();
        m_ok = QTest::qWaitFor([bus] { return bus->isServiceRegistered(QStringLiteral("org.example.BrokenTray")).value(); }, 10000);
    }
    ~BrokenItem()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    QProcess m_process;
    bool m_ok = false;
};

int depthOf(const StatusMenuEntry &entry)
{
    int deepest = 0;
    for (const StatusMenuEntry &child : entry.children)
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

} // namespace

// An item whose values have the wrong shape or absurd sizes is still listed with what can be
// read, its menu is cut down or refused, and nothing hangs.
TEST(StatusNotifierPresence, BrokenItemsAreReadWithoutHanging)
{
    for (const QString &kind : {QStringLiteral("wrong_types"), QStringLiteral("huge")}) {
        SCOPED_TRACE(kind.toStdString());
        MockWatcher watcher(true);
        ASSERT_TRUE(watcher.ok());
        BrokenItem item(kind);
        ASSERT_TRUE(item.ok());
        QDBusMessage set = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << kService << QStringLiteral("RegisteredStatusNotifierItems")
            << QVariant::fromValue(QDBusVariant(QStringList {QStringLiteral("org.example.BrokenTray/StatusNotifierItem")}));
        QDBusConnection::sessionBus().call(set);

        StatusNotifierPresence presence(QDBusConnection::sessionBus());
        presence.followItems(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return presence.items().size() == 1; }, 10000));
        const StatusItem read = presence.items().first();
        EXPECT_EQ(read.title, QStringLiteral("Broken Tray"));
        EXPECT_EQ(read.menuPath, QStringLiteral("/Menu"));

        std::optional<std::optional<StatusMenuEntry>> menu;
        QString menuError;
        presence.fetchMenu(read, 5000, [&](std::optional<StatusMenuEntry> root, const QString &error) {
            menu = root;
            menuError = error;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.has_value(); }, 10000));
        if (kind == QStringLiteral("wrong_types")) {
            EXPECT_TRUE(read.pixmaps.isEmpty());
            EXPECT_TRUE(read.tooltip.isEmpty());
            EXPECT_FALSE(menu->has_value()) << "a layout of the wrong shape is no menu";
        } else {
            // Only the one consistent picture of a sane size survives.
            ASSERT_EQ(read.pixmaps.size(), 1);
            EXPECT_EQ(read.pixmaps.first().width, 2);
            EXPECT_EQ(read.tooltip, QStringLiteral("Broken tooltip"));
            ASSERT_TRUE(menu->has_value()) << menuError.toStdString();
            EXPECT_LE((*menu)->children.size(), 500);
            EXPECT_GE((*menu)->children.size(), 100);
            EXPECT_LE(depthOf(**menu), 10);
        }
        presence.followItems(false);
    }
}
