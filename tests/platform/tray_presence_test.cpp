// The tray back-end against a stand-in status-notifier watcher (python3-dbusmock, or tray_host.py
// with its host in its own process) on a private session bus: the watcher arrives after the app,
// its host registers late, answers late or not at all, or is taken over by another watcher, the
// watcher goes away, and an item never answers.
#include "platform/dbus/fake_session_bus.h"
#include "platform/tray/status_notifier_presence.h"
#include "support/bus_settled.h"
#include "support/child_process.h"
#include "support/silent_bus_name.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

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
    testenv::ChildProcess m_process;
    bool m_ok = false;
};

} // namespace

TEST(StatusNotifierPresence, FollowsAWatcherThatStartsLateAndItsHost)
{
    SessionBus session(QDBusConnection::sessionBus());
    StatusNotifierPresence presence(session);
    QSignalSpy changes(&presence, &TrayPresence::availableChanged);
    ASSERT_TRUE(testenv::busSettled());
    EXPECT_FALSE(presence.isAvailable());

    {
        MockWatcher watcher(false); // a watcher without a host is no tray yet
        ASSERT_TRUE(watcher.ok());
        ASSERT_TRUE(testenv::busSettled({kService}));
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

// The session bus goes: the tray goes with it; on the bus that is back the tray is asked for
// again, and followed there.
TEST(StatusNotifierPresence, GoesWithTheSessionBusAndIsAskedAgainWhenItIsBack)
{
    MockWatcher watcher(true);
    ASSERT_TRUE(watcher.ok());
    FakeSessionBus session(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-1")));
    StatusNotifierPresence presence(session);
    presence.followItems(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAvailable() && presence.hasWatcher(); }, 5000));

    session.goAway();
    EXPECT_FALSE(presence.isAvailable());
    EXPECT_FALSE(presence.hasWatcher());
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-1"));

    session.comeBack(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-2")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAvailable() && presence.hasWatcher(); }, 5000));
    // The watcher's signals are followed on the new connection: its going is heard.
    watcher.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presence.isAvailable() && !presence.hasWatcher(); }, 5000));
    presence.followItems(false);
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-2"));
}

namespace {

void setRegisteredItems(const QStringList &items)
{
    QDBusMessage set = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << kService << QStringLiteral("RegisteredStatusNotifierItems") << QVariant::fromValue(QDBusVariant(items));
    QDBusConnection::sessionBus().call(set);
}

QStringList g_trayLines;

} // namespace

// An item that owns its name but never answers is left out and said once, however often the
// items are read; the items that answer still show.
TEST(StatusNotifierPresence, AnItemThatNeverAnswersIsLeftOutAndSaidOnce)
{
    MockWatcher watcher(true);
    ASSERT_TRUE(watcher.ok());
    const QString silentName = QStringLiteral("org.kde.StatusNotifierItem-9001-1");
    testenv::ChildProcess silent;
    ASSERT_TRUE(testenv::startSilentOwner(silent, silentName));
    const QString answeringName = QStringLiteral("org.kde.StatusNotifierItem-9002-1");
    testenv::ChildProcess answering;
    answering.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    answering.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-m"), QStringLiteral("dbusmock"), answeringName, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem")});
    auto *bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->isServiceRegistered(answeringName).value(); }, 10000));
    QDBusMessage props = QDBusMessage::createMethodCall(answeringName, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperties"));
    props << QStringLiteral("org.kde.StatusNotifierItem")
          << QVariantMap {{QStringLiteral("Id"), QStringLiteral("answering")},
                 {QStringLiteral("Title"), QStringLiteral("Answers")}};
    ASSERT_EQ(QDBusConnection::sessionBus().call(props).type(), QDBusMessage::ReplyMessage);

    g_trayLines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (m.startsWith(QLatin1String("tray:")))
            g_trayLines << m;
    });
    setRegisteredItems({silentName});
    SessionBus session(QDBusConnection::sessionBus());
    StatusNotifierPresence presence(session);
    presence.followItems(true);
    EXPECT_TRUE(QTest::qWaitFor([] { return !g_trayLines.isEmpty(); }, 15000));
    // Read again with the answering item beside it: it shows once that read has finished.
    setRegisteredItems({silentName, answeringName});
    presence.rescan();
    EXPECT_TRUE(QTest::qWaitFor([&] { return presence.items().size() == 1; }, 15000));
    presence.followItems(false);
    qInstallMessageHandler(previous);
    silent.kill();
    silent.waitForFinished(5000);
    answering.terminate();
    answering.waitForFinished(5000);

    ASSERT_EQ(presence.items().size(), 1);
    EXPECT_EQ(presence.items().first().id, QStringLiteral("answering"));
    ASSERT_EQ(g_trayLines.size(), 1) << g_trayLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_trayLines.first().startsWith(
        QStringLiteral("tray: item ") + silentName + QStringLiteral("/StatusNotifierItem did not describe itself")))
        << g_trayLines.first().toStdString();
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
        m_ok = QTest::qWaitFor(
            [bus] { return bus->isServiceRegistered(QStringLiteral("org.example.BrokenTray")).value(); }, 10000);
    }
    ~BrokenItem()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    testenv::ChildProcess m_process;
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
            << QVariant::fromValue(
                   QDBusVariant(QStringList {QStringLiteral("org.example.BrokenTray/StatusNotifierItem")}));
        QDBusConnection::sessionBus().call(set);

        SessionBus session(QDBusConnection::sessionBus());
        StatusNotifierPresence presence(session);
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

// A watcher that lists malformed bus names (a one-element name made libdbus abort the app) is
// read without a call to them; a good item beside them still shows.
TEST(StatusNotifierPresence, EntriesThatAreNoBusAddressAreLeftOut)
{
    MockWatcher watcher(true);
    ASSERT_TRUE(watcher.ok());
    const QString goodName = QStringLiteral("org.kde.StatusNotifierItem-9003-1");
    testenv::ChildProcess good;
    good.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    good.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-m"), QStringLiteral("dbusmock"), goodName, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem")});
    auto *bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->isServiceRegistered(goodName).value(); }, 10000));
    QDBusMessage props = QDBusMessage::createMethodCall(goodName, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperties"));
    props << QStringLiteral("org.kde.StatusNotifierItem")
          << QVariantMap {{QStringLiteral("Id"), QStringLiteral("good")}};
    ASSERT_EQ(QDBusConnection::sessionBus().call(props).type(), QDBusMessage::ReplyMessage);

    g_trayLines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (m.startsWith(QLatin1String("tray:")))
            g_trayLines << m;
    });
    SessionBus session(QDBusConnection::sessionBus());
    StatusNotifierPresence presence(session);
    struct Case
    {
        const char *name;
        QVariant listed;
        int items;
    };
    const Case cases[] = {
        {"a list",
            QStringList {QStringLiteral("nope/StatusNotifierItem"), QStringLiteral("nope"),
                QStringLiteral("org.x/bad-path"), goodName + QStringLiteral("/StatusNotifierItem")},
            1},
        {"a plain string", QStringLiteral("nope"), 0},
    };
    presence.followItems(true);
    for (const Case &c : cases) {
        QDBusMessage set = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << kService << QStringLiteral("RegisteredStatusNotifierItems")
            << QVariant::fromValue(QDBusVariant(c.listed));
        QDBusConnection::sessionBus().call(set);
        g_trayLines.clear();
        presence.rescan();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !g_trayLines.isEmpty(); }, 5000)) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return presence.items().size() == c.items; }, 5000)) << c.name;
    }
    presence.followItems(false);
    qInstallMessageHandler(previous);
    good.terminate();
    good.waitForFinished(5000);
    ASSERT_EQ(g_trayLines.size(), 1);
    EXPECT_TRUE(g_trayLines.first().contains(QStringLiteral("left out, first: nope")))
        << g_trayLines.first().toStdString();
}

// An item that keeps announcing changes is read while it does, not once it stops: the wait
// before a read is not started again by every signal.
TEST(StatusNotifierPresence, AnItemThatKeepsSignallingIsReadMeanwhile)
{
    MockWatcher watcher(true);
    ASSERT_TRUE(watcher.ok());
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-9004-1");
    const QString path = QStringLiteral("/StatusNotifierItem");
    testenv::ChildProcess item;
    item.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    item.setStandardOutputFile(QProcess::nullDevice());
    item.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-m"), QStringLiteral("dbusmock"), name, path, QStringLiteral("org.kde.StatusNotifierItem")});
    auto *bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->isServiceRegistered(name).value(); }, 10000));
    QDBusMessage props = QDBusMessage::createMethodCall(
        name, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperties"));
    props << QStringLiteral("org.kde.StatusNotifierItem")
          << QVariantMap {
                 {QStringLiteral("Id"), QStringLiteral("busy")}, {QStringLiteral("Title"), QStringLiteral("0")}};
    ASSERT_EQ(QDBusConnection::sessionBus().call(props).type(), QDBusMessage::ReplyMessage);
    setRegisteredItems({name + path});

    SessionBus session(QDBusConnection::sessionBus());
    StatusNotifierPresence presence(session);
    QStringList titles;
    QObject::connect(&presence, &TrayPresence::itemsChanged, [&] {
        if (!presence.items().isEmpty())
            titles << presence.items().first().title;
    });
    presence.followItems(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !titles.isEmpty(); }, 5000));

    // A new title and its NewTitle signal every 20 ms for 1.5 s, from a timer: the back-end's
    // answers and waits run in between.
    QElapsedTimer stream;
    stream.start();
    QTimer pace;
    int n = 0;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (stream.elapsed() >= 1500) {
            pace.stop();
            return;
        }
        ++n;
        QDBusMessage set = QDBusMessage::createMethodCall(
            name, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Title")
            << QVariant::fromValue(QDBusVariant(QString::number(n)));
        QDBusConnection::sessionBus().asyncCall(set);
        QDBusMessage signal = QDBusMessage::createMethodCall(
            name, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
        signal << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("NewTitle") << QString()
               << QVariantList();
        QDBusConnection::sessionBus().asyncCall(signal);
    });
    pace.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pace.isActive(); }, 10000));
    const qsizetype readDuringStream = titles.size() - 1;
    presence.followItems(false);
    item.terminate();
    item.waitForFinished(5000);
    EXPECT_GE(readDuringStream, 3) << titles.join(QLatin1Char(' ')).toStdString();
}

namespace {

// tray_host.py: a watcher with its host in the same process, which never says the host
// registered; its log in a file of the test's.
class TrayHost
{
public:
    explicit TrayHost(const QStringList &options)
        : m_log(QDir::temp().filePath(QStringLiteral("tray-host-%1.log").arg(QCoreApplication::applicationPid())))
    {
        QFile::remove(m_log);
        auto *bus = QDBusConnection::sessionBus().interface();
        const QString before = bus->serviceOwner(kService).value();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            QStringList {QStringLiteral(PLATFORM_TEST_DIR "/tray_host.py"), QStringLiteral("--log"), m_log} + options);
        m_ok = QTest::qWaitFor(
            [&] {
                const QString owner = bus->serviceOwner(kService).value();
                return !owner.isEmpty() && owner != before;
            },
            10000);
    }
    ~TrayHost() { stop(); }
    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    // How often it was asked whether a host is there.
    [[nodiscard]] int questions() const
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(kService,
            QStringLiteral("/TestHost"), QStringLiteral("org.velmora.TestHost"), QStringLiteral("Questions")));
        return reply.arguments().value(0, -1).toInt();
    }

private:
    QString m_log;
    testenv::ChildProcess m_process;
    bool m_ok = false;
};

} // namespace

// A panel whose host lives in its watcher's process and that is busy starting: it answers seconds
// after the wait for a first answer is over, and never signals its host. The late answer counts.
TEST(StatusNotifierPresence, AHostThatAnswersLateAndNeverSignalsIsFound)
{
    TrayHost host({QStringLiteral("--late"), QStringLiteral("3")});
    ASSERT_TRUE(host.ok());
    SessionBus session(QDBusConnection::sessionBus());
    StatusNotifierPresence presence(session, StatusNotifierPresence::Timing {.settleMs = 500});
    bool availableWhenSettled = true;
    QObject::connect(&presence, &TrayPresence::settled, [&] { availableWhenSettled = presence.isAvailable(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isSettled(); }, 10000));
    EXPECT_FALSE(availableWhenSettled) << "settled on the late answer, not on the wait";
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAvailable(); }, 15000));
    EXPECT_TRUE(presence.hasWatcher());
    EXPECT_EQ(host.questions(), 1) << "a late answer is waited for, not asked for again";
}

// A watcher that leaves questions without an answer is asked again, each time after a longer
// pause, until it answers; that is said once, not at every question.
TEST(StatusNotifierPresence, AQuestionWithoutAnAnswerIsAskedAgainUntilAnswered)
{
    TrayHost host({QStringLiteral("--drop"), QStringLiteral("2")});
    ASSERT_TRUE(host.ok());
    g_trayLines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (m.startsWith(QLatin1String("tray:")))
            g_trayLines << m;
    });
    SessionBus session(QDBusConnection::sessionBus());
    StatusNotifierPresence presence(
        session, StatusNotifierPresence::Timing {.settleMs = 300, .answerMs = 2500, .retryMs = 200, .retryMaxMs = 400});
    const bool found = QTest::qWaitFor([&] { return presence.isAvailable(); }, 20000);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(found);
    EXPECT_EQ(host.questions(), 3);
    ASSERT_EQ(g_trayLines.size(), 1) << g_trayLines.join(u'\n').toStdString();
    EXPECT_TRUE(g_trayLines.first().contains(QStringLiteral("asked again until it does")))
        << g_trayLines.first().toStdString();
}

// A watcher that said no host, whose host then came without a word: an item registering with it
// is what has the presence ask again.
TEST(StatusNotifierPresence, AnItemRegisteringHasTheHostAskedForAgain)
{
    MockWatcher watcher(false);
    ASSERT_TRUE(watcher.ok());
    SessionBus session(QDBusConnection::sessionBus());
    StatusNotifierPresence presence(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isSettled() && presence.hasWatcher(); }, 10000));
    ASSERT_FALSE(presence.isAvailable());
    QDBusMessage set = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << kService << QStringLiteral("IsStatusNotifierHostRegistered") << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().call(set);
    ASSERT_TRUE(testenv::busSettled({kService}));
    EXPECT_FALSE(presence.isAvailable()) << "nothing said the host came";
    QDBusMessage registered = mock(QStringLiteral("EmitSignal"));
    registered << kService << QStringLiteral("StatusNotifierItemRegistered") << QStringLiteral("s")
               << QVariantList {QStringLiteral(":1.99/StatusNotifierItem")};
    QDBusConnection::sessionBus().call(registered);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presence.isAvailable(); }, 5000));
}

// Another watcher takes the name over from the one there: it knows none of the items the one
// before had, so the presence tells of a watcher that went and one that came, and asks it.
TEST(StatusNotifierPresence, AWatcherThatTakesTheNameOverIsANewOne)
{
    TrayHost first({});
    ASSERT_TRUE(first.ok());
    SessionBus session(QDBusConnection::sessionBus());
    StatusNotifierPresence presence(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAvailable(); }, 10000));
    QSignalSpy watchers(&presence, &TrayPresence::watcherChanged);
    QSignalSpy available(&presence, &TrayPresence::availableChanged);
    TrayHost second({QStringLiteral("--replace")});
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return available.size() == 2; }, 10000));
    EXPECT_TRUE(presence.isAvailable());
    ASSERT_EQ(watchers.size(), 2);
    EXPECT_FALSE(watchers.at(0).at(0).toBool());
    EXPECT_TRUE(watchers.at(1).at(0).toBool());
    EXPECT_EQ(second.questions(), 1);
}
