// The session bus followed through its going and coming back: buses of the test's own
// (dbus-daemon at a socket path in a temporary folder, stopped and started again there), the
// socket's folder watched by a fake the test drives, and pauses on a clock the test moves.
#include "platform/clock/manual_clock.h"
#include "platform/dbus/bus_address.h"
#include "platform/dbus/desktop_session_bus.h"
#include "platform/files/fake_folder_watch.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(BusAddress, FindsTheSocketAndDropsTheGuid)
{
    struct Case
    {
        QString address;
        QString socket;
        QString withoutGuid;
    };
    const Case cases[] = {
        {QStringLiteral("unix:path=/run/user/1000/bus"), QStringLiteral("/run/user/1000/bus"),
            QStringLiteral("unix:path=/run/user/1000/bus")},
        {QStringLiteral("unix:path=/tmp/dbus-Ab3,guid=9f2c"), QStringLiteral("/tmp/dbus-Ab3"),
            QStringLiteral("unix:path=/tmp/dbus-Ab3")},
        {QStringLiteral("unix:guid=9f2c,path=/tmp/x"), QStringLiteral("/tmp/x"), QStringLiteral("unix:path=/tmp/x")},
        // Escaped bytes, as the bus library writes a path with a space.
        {QStringLiteral("unix:path=/tmp/a%20b"), QStringLiteral("/tmp/a b"), QStringLiteral("unix:path=/tmp/a%20b")},
        // No file to wait for: an abstract socket, tcp, a relative or broken path.
        {QStringLiteral("unix:abstract=/tmp/dbus-x,guid=1"), QString(), QStringLiteral("unix:abstract=/tmp/dbus-x")},
        {QStringLiteral("tcp:host=localhost,port=4711"), QString(), QStringLiteral("tcp:host=localhost,port=4711")},
        {QStringLiteral("unix:path=relative/bus"), QString(), QStringLiteral("unix:path=relative/bus")},
        {QStringLiteral("unix:path=/tmp/%zzbus"), QString(), QStringLiteral("unix:path=/tmp/%zzbus")},
        {QString(), QString(), QString()},
        // The first alternative with a path is the one.
        {QStringLiteral("unix:abstract=a,guid=1;unix:path=/run/bus,guid=1"), QStringLiteral("/run/bus"),
            QStringLiteral("unix:abstract=a;unix:path=/run/bus")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BusAddress::socketPath(c.address), c.socket) << c.address.toStdString();
        EXPECT_EQ(BusAddress::withoutGuid(c.address), c.withoutGuid) << c.address.toStdString();
    }
}

// A socket file that nothing listens on, as a bus that crashed leaves it.
void leaveSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
}

TEST(BusAddress, TheSessionsBusIsTheOneTheEnvironmentNamesElseTheUsersSocket)
{
    const QByteArray named = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString folder = testenv::freshDir(QStringLiteral("run"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/somewhere/bus,guid=1");
    EXPECT_EQ(BusAddress::sessionFromEnvironment(), QStringLiteral("unix:path=/somewhere/bus,guid=1"));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(BusAddress::sessionFromEnvironment(), QString()) << "no socket there";
    testenv::writeFile(folder + QStringLiteral("/bus"), "not a socket");
    EXPECT_EQ(BusAddress::sessionFromEnvironment(), QString());
    QFile::remove(folder + QStringLiteral("/bus"));
    leaveSocket(folder + QStringLiteral("/bus"));
    EXPECT_EQ(BusAddress::sessionFromEnvironment(), QStringLiteral("unix:path=") + folder + QStringLiteral("/bus"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", named);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

// A bus of the test's own at a fixed address, stopped and started again there.
class TestBus
{
public:
    explicit TestBus(QString address)
        : m_address(std::move(address))
    {
        // The address given on the command line is where it listens.
        m_config = testenv::freshDir(QStringLiteral("busconf")) + QStringLiteral("/bus.conf");
        testenv::writeFile(m_config, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    }
    ~TestBus() { stop(); }

    bool start()
    {
        m_daemon = std::make_unique<testenv::ChildProcess>();
        m_daemon->start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + m_config,
                QStringLiteral("--address=") + m_address, QStringLiteral("--print-address=1")});
        // The address is printed once the bus listens.
        return m_daemon->waitForStarted(10000)
            && testenv::waitUntil([this] { return m_daemon->canReadLine() || m_daemon->state() != QProcess::Running; })
            && m_daemon->state() == QProcess::Running;
    }
    void stop()
    {
        if (!m_daemon)
            return;
        m_daemon->terminate();
        m_daemon->waitForFinished(10000);
        m_daemon.reset();
    }

private:
    QString m_address;
    QString m_config;
    std::unique_ptr<testenv::ChildProcess> m_daemon;
};

} // namespace

// Outside the unnamed namespace: the bus befriends it by this name.
class DesktopSessionBusTest : public ::testing::Test
{
protected:
    // A bus followed at address, the socket's folder watched by the fake (none when not given).
    std::unique_ptr<DesktopSessionBus> follow(const QString &at, bool watch = true)
    {
        DesktopSessionBus::Options o;
        o.address = at;
        o.dial = [this](const QString &dialled, const QString &name) {
            ++dials;
            return QDBusConnection::connectToBus(dialled, name);
        };
        if (watch)
            o.folderWatch = [this](QObject *parent) -> FolderWatch * {
                folderWatch = new FakeFolderWatch(parent);
                return folderWatch;
            };
        o.clock = &clock;
        o.log = [this](const QString &line) { lines << line; };
        return std::make_unique<DesktopSessionBus>(std::move(o));
    }
    // Whether a connection is being made on the bus's dialling thread.
    static bool dialling(const DesktopSessionBus &bus) { return bus.m_dialling; }
    // Moves the clock on, and lets a connection that is being made finish.
    void advance(qint64 ms, DesktopSessionBus &bus)
    {
        clock.advance(ms);
        ASSERT_TRUE(testenv::waitUntil([&] { return !dialling(bus); }));
    }
    // The socket came in the watched folder.
    void socketMade(const QString &path)
    {
        ASSERT_TRUE(folderWatch);
        emit folderWatch->changed({FolderEvent {QFileInfo(path).fileName(), FolderEvent::Kind::created, false}});
    }
    int linesWith(const QString &text) const { return int(lines.filter(text).size()); }

    QString folder = testenv::freshDir(QStringLiteral("bus"));
    QString socket = folder + QStringLiteral("/bus");
    QString address = QStringLiteral("unix:path=") + socket;
    ManualClock clock;
    std::atomic<int> dials {0};
    QPointer<FakeFolderWatch> folderWatch;
    QStringList lines;
};

namespace {

// The bus ends and starts again at the same socket: gone once, nothing runs while the socket is
// missing however long that is, and back once the socket is made, on a connection that answers.
TEST_F(DesktopSessionBusTest, GoesWithTheBusAndComesBackWhenItsSocketIsMade)
{
    TestBus daemon(address);
    ASSERT_TRUE(daemon.start());
    auto bus = follow(address);
    ASSERT_TRUE(bus->isConnected());
    QSignalSpy gone(bus.get(), &SessionBus::gone);
    QSignalSpy back(bus.get(), &SessionBus::back);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        daemon.stop();
        ASSERT_TRUE(testenv::waitUntil([&] { return gone.size() == round; }));
        EXPECT_FALSE(bus->isConnected());
        EXPECT_FALSE(bus->connection().isConnected());
        ASSERT_TRUE(folderWatch);
        EXPECT_EQ(folderWatch->startedPath, folder);
        EXPECT_EQ(linesWith(QStringLiteral("session bus: went away")), round);
        // Nothing to try while no socket is there: no timer, no connection, for an hour.
        const int before = dials;
        EXPECT_EQ(clock.activeTimerCount(), 0);
        advance(3600 * 1000, *bus);
        EXPECT_EQ(dials, before);

        ASSERT_TRUE(daemon.start());
        socketMade(socket);
        ASSERT_TRUE(testenv::waitUntil([&] { return back.size() == round; }));
        EXPECT_EQ(dials, before + 1);
        EXPECT_TRUE(bus->isConnected());
        EXPECT_EQ(bus->generation(), quint64(round));
        EXPECT_FALSE(bus->connection().interface()->isServiceRegistered(QStringLiteral("org.example.None")).value());
        EXPECT_EQ(folderWatch->stops, round);
        EXPECT_EQ(linesWith(QStringLiteral("session bus: back")), round);
    }
    EXPECT_EQ(gone.size(), 2);
}

// A socket that is there but refuses (left behind by a bus that crashed) is tried again after
// pauses that double up to the longest, and at once when a socket is made again.
TEST_F(DesktopSessionBusTest, ASocketThatRefusesIsTriedAgainAfterGrowingPauses)
{
    leaveSocket(socket);
    auto bus = follow(address);
    EXPECT_FALSE(bus->isConnected());
    EXPECT_EQ(linesWith(QStringLiteral("session bus: none at")), 1);
    ASSERT_TRUE(testenv::waitUntil([&] { return !dialling(*bus); }));
    EXPECT_EQ(dials, 2) << "at start, and once more as the wait begins";

    QList<qint64> pauses;
    qint64 since = 0;
    int seen = dials;
    for (qint64 waited = 0; waited < 10 * 60 * 1000; waited += 250) {
        advance(250, *bus);
        since += 250;
        if (dials != seen) {
            pauses << since;
            since = 0;
            seen = dials;
        }
    }
    ASSERT_GE(pauses.size(), 9);
    EXPECT_EQ(pauses.mid(0, 4), (QList<qint64> {250, 500, 1000, 2000}));
    EXPECT_EQ(pauses.last(), DesktopSessionBus::kLongestPauseMs);
    EXPECT_EQ(linesWith(QStringLiteral("session bus:")), 1) << "tries that fail say nothing";

    QSignalSpy back(bus.get(), &SessionBus::back);
    QFile::remove(socket);
    TestBus daemon(address);
    ASSERT_TRUE(daemon.start());
    socketMade(socket);
    ASSERT_TRUE(testenv::waitUntil([&] { return back.size() == 1; }));
    EXPECT_TRUE(bus->isConnected());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// An address with no file to wait for, and a folder that cannot be watched: tried after pauses.
TEST_F(DesktopSessionBusTest, WithoutAFileToWaitForTheBusIsTriedAfterPauses)
{
    struct Case
    {
        const char *what;
        QString address;
        bool watch;
        bool live;
    };
    const QString abstract = QStringLiteral("unix:abstract=velmora-test-%1").arg(QCoreApplication::applicationPid());
    const Case cases[] = {
        {"an abstract socket", abstract, true, true},
        {"a folder without a watch", address, true, false},
        {"no watch at all", address, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestBus daemon(c.address);
        ASSERT_TRUE(daemon.start());
        dials = 0;
        auto bus = follow(c.address, c.watch);
        QSignalSpy gone(bus.get(), &SessionBus::gone);
        QSignalSpy back(bus.get(), &SessionBus::back);
        daemon.stop();
        ASSERT_TRUE(testenv::waitUntil([&] { return gone.size() == 1 && !dialling(*bus); }));
        if (folderWatch && !c.live)
            folderWatch->setLive(false);
        ASSERT_TRUE(testenv::waitUntil([&] { return !dialling(*bus); }));
        EXPECT_EQ(folderWatch.isNull(), c.address == abstract || !c.watch);
        const int before = dials;
        EXPECT_GT(clock.activeTimerCount(), 0) << "a pause runs";
        ASSERT_TRUE(daemon.start());
        for (int i = 0; i < 20 && back.isEmpty(); ++i)
            advance(DesktopSessionBus::kLongestPauseMs, *bus);
        ASSERT_TRUE(testenv::waitUntil([&] { return back.size() == 1; }));
        EXPECT_GT(dials, before);
        bus.reset();
    }
}

// No address and no bus at start: said once, and nothing is ever tried again.
TEST_F(DesktopSessionBusTest, WithoutAnyAddressNothingIsTried)
{
    DesktopSessionBus::Options o;
    o.dial = [this](const QString &, const QString &) {
        ++dials;
        return QDBusConnection(QString());
    };
    o.folderWatch = [](QObject *) -> FolderWatch * { return nullptr; };
    o.clock = &clock;
    o.log = [this](const QString &line) { lines << line; };
    DesktopSessionBus bus(std::move(o));
    EXPECT_FALSE(bus.isConnected());
    EXPECT_EQ(linesWith(QStringLiteral("session bus: none")), 1);
    clock.advance(3600 * 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(dials, 1);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

} // namespace
