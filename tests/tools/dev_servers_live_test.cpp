// The dev-server monitor on the live machine: listeners this test opens itself, on explicit
// ports on both sides of 49152, found by the /proc scan and stopped through pidfds. Other
// processes listen on shared machines, so results are checked for containment only.
#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/procfs/pidfd_signaller.h"
#include "platform/procfs/procfs_listener_table.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/wait_until.h"
#include "tools/dev_server_monitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

using testenv::waitUntil;

bool portIsFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// An explicit free port in [from, to): never one the kernel picks.
int freePort(int from, int to)
{
    // The probe releases the port again, so two calls made before a listener binds could pick the
    // same one. Remembering what was handed out keeps the ports of one run distinct.
    static QList<int> handedOut;
    for (int attempt = 0; attempt < 200; ++attempt) {
        // bounded(n) yields 0 to n - 1, so the upper end is left out: freePort(20000, 49152)
        // returns 49151 at most, which keeps the two port ranges of these tests apart.
        const int port = from + int(QRandomGenerator::global()->bounded(to - from));
        if (!handedOut.contains(port) && portIsFree(port)) {
            handedOut.append(port);
            return port;
        }
    }
    // Zero means that 200 random picks found no port.
    return 0;
}

// Listens on 127.0.0.1 (and ::1 where there is IPv6) on a port; "stubborn" ignores SIGTERM.
const char *const kListener = R"(import signal, socket, sys, time
port = int(sys.argv[1])
if len(sys.argv) > 2 and sys.argv[2] == "stubborn":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
held = []
for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
    try:
        s = socket.socket(family, socket.SOCK_STREAM)
        if family == socket.AF_INET6:
            s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        s.bind((host, port))
        s.listen()
        held.append(s)
    except OSError:
        if family == socket.AF_INET:
            raise
while True:
    time.sleep(1)
)";

// Owns one Python server process from start to kill. The constructor does not fail the test when
// the server is not up; it records that in listening, which a test must check before it uses the
// port or the pid.
class Listener
{
public:
    // Runs /usr/bin/python3 with args from a fresh folder named folderName; with a user id, as
    // that user (through setpriv, so the pid stays the server's).
    Listener(const QString &folderName, int listenPort, QStringList args, std::optional<quint64> uid = {})
        : port(listenPort)
    {
        // The requested name becomes the last part of the path, since that part is what the
        // monitor shows as the project.
        folder = testenv::freshDir(QStringLiteral("srv")) + QLatin1Char('/') + folderName;
        QDir().mkpath(folder);
        testenv::writeFile(folder + QStringLiteral("/vite_dev.py"), kListener);
        process.setWorkingDirectory(folder);
        // Python errors go to the test's own error output, where a server that fails to start
        // explains itself. Its normal output is dropped.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        if (uid) {
            const QString id = QString::number(*uid);
            // setpriv changes the ids and then runs Python in its own place. Changing the group
            // also calls for a choice about the supplementary groups, and clearing them drops
            // those of root.
            process.start(QStringLiteral("/usr/bin/setpriv"),
                QStringList {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                    QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3")}
                    + args);
        } else {
            process.start(QStringLiteral("/usr/bin/python3"), args);
        }
        process.waitForStarted();
        pid = process.processId();
        // Readiness is read from the same table the tests use, scanned for the user the server
        // runs as. Both port and pid must match, so another process that took the port does not
        // count. The wait is limited to ten seconds.
        ProcfsListenerTable table(QStringLiteral("/proc"), uid);
        listening = waitUntil([&] { return table.listeners().contains(ListenerRow {port, pid}); }, 10000);
    }
    static std::unique_ptr<Listener> httpServer(const QString &folderName, int port)
    {
        return std::make_unique<Listener>(folderName, port,
            QStringList {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    }
    static std::unique_ptr<Listener> script(const QString &folderName, int port, bool stubborn = false)
    {
        // The script is named relative to the working directory set in the constructor. Its file
        // name is also what lets the plain python3 process be recognised as Vite.
        QStringList args {QStringLiteral("vite_dev.py"), QString::number(port)};
        if (stubborn)
            args << QStringLiteral("stubborn");
        return std::make_unique<Listener>(folderName, port, args);
    }
    // The same script as another user, given on the command line (that user may not read ours).
    static std::unique_ptr<Listener> otherUser(quint64 uid, int port)
    {
        // With -c, Python puts "-c" in sys.argv[0], so the port is still sys.argv[1], as it is
        // when the script runs from a file.
        return std::make_unique<Listener>(QStringLiteral("theirs"), port,
            QStringList {QStringLiteral("-c"), QString::fromUtf8(kListener), QString::number(port)}, uid);
    }
    ~Listener()
    {
        if (process.state() != QProcess::NotRunning) {
            // kill sends SIGKILL, which also ends the stubborn script that ignores SIGTERM. The
            // wait collects the process, so its port is free when the test ends.
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // This is Qt's view of the process, which turns to NotRunning only once Qt has handled the
    // exit.
    [[nodiscard]] bool running() { return process.state() != QProcess::NotRunning; }

    int port;
    qint64 pid = 0;
    bool listening = false;
    QString folder;
    testenv::ChildProcess process;
};

// Returns a pointer into the given list, so the result lives no longer than that list. With a
// temporary list it may only be tested for null within the same expression.
const DevServer *find(const QList<DevServer> &servers, int port)
{
    for (const DevServer &s : servers) {
        if (s.port == port)
            return &s;
    }
    return nullptr;
}

} // namespace

// The kernel's socket diagnostics and the /proc/net tables must name the same sockets: a
// listener of our own on each of IPv4 and IPv6, found with its port under its inode in both.
TEST(LiveDevServers, KernelSocketListAgreesWithTheProcTables)
{
    struct Own
    {
        int family;
        int fd = -1;
        int port = 0;
        quint64 inode = 0;
    };
    std::vector<Own> own {{AF_INET}, {AF_INET6}};
    for (Own &o : own) {
        // freePort probes IPv4 only. For the IPv6 socket the bind below decides whether the port
        // can be used.
        o.port = freePort(41000, 48000);
        o.fd = ::socket(o.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(o.fd, 0);
        bool bound = false;
        if (o.family == AF_INET) {
            sockaddr_in addr {};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(quint16(o.port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bound = ::bind(o.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        } else {
            sockaddr_in6 addr {};
            addr.sin6_family = AF_INET6;
            addr.sin6_port = htons(quint16(o.port));
            addr.sin6_addr = in6addr_loopback;
            bound = ::bind(o.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        }
        struct stat st
        {
        };
        // The inode of a socket's descriptor is the number the kernel uses for it in /proc/net. It
        // stays 0 when any of these calls fails, which the next check accepts for IPv6 alone.
        if (bound && ::listen(o.fd, 4) == 0 && ::fstat(o.fd, &st) == 0)
            o.inode = st.st_ino;
        ASSERT_TRUE(o.inode != 0 || o.family == AF_INET6) << "an IPv4 listener of our own";
    }
    const std::optional<QHash<quint64, int>> kernel = KernelSockets::listening();
    ASSERT_TRUE(kernel) << "the kernel answers";
    QHash<quint64, int> tables;
    // Both tables go into one map, as socket inodes do not repeat between IPv4 and IPv6.
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly))
            ProcText::parseListeningSockets(f.readAll(), tables);
    }
    for (const Own &o : own) {
        if (o.inode == 0)
            continue; // no IPv6 here
        // value gives 0 for an inode that is not in the map, which equals no port used here, so a
        // socket that was not found fails the comparison.
        EXPECT_EQ(kernel->value(o.inode), o.port) << "family " << o.family;
        EXPECT_EQ(tables.value(o.inode), o.port) << "family " << o.family;
    }
    // The sockets stay open until both sources have been read, since a closed one would disappear
    // from either.
    for (const Own &o : own)
        ::close(o.fd);
}

TEST(LiveDevServers, FindsItsOwnListenersWithKindAndProject)
{
    // The ports decide the outcome: a bare Python server is listed below 49152 and left out above
    // it, while the Vite name keeps the second server listed on a high port.
    const auto site = Listener::httpServer(QStringLiteral("lumen-site"), freePort(20000, 49152));
    const auto vite = Listener::script(QStringLiteral("orbit-dashboard"), freePort(49152, 60000));
    const auto high = Listener::httpServer(QStringLiteral("plain"), freePort(49152, 60000));
    ASSERT_TRUE(site->listening && vite->listening && high->listening);

    ProcfsListenerTable table;
    const QList<DevServer> servers
        = DevServerMonitor::scan(table, QCoreApplication::applicationPid(), QDir::homePath());
    const DevServer *a = find(servers, site->port);
    ASSERT_TRUE(a);
    // The expected value has no start time and is still equal, so the comparison does not cover
    // that field. It is checked on its own below.
    EXPECT_EQ(*a, (DevServer {site->port, qint32(site->pid), "python3", site->folder, QStringLiteral("Python")}));
    EXPECT_EQ(a->project(QDir::homePath()), QStringLiteral("lumen-site"));
    EXPECT_GT(a->startTime, 0u);
    const DevServer *b = find(servers, vite->port);
    ASSERT_TRUE(b) << "a framework kind is a dev server on a high port";
    EXPECT_EQ(*b, (DevServer {vite->port, qint32(vite->pid), "python3", vite->folder, QStringLiteral("Vite")}));
    EXPECT_EQ(find(servers, high->port), nullptr) << "a bare runtime on a high port is not";
}

TEST(LiveDevServers, StopsPolitelyForcefullyAndNeverAStranger)
{
    const QString log = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
    // Part of the outcome, such as why a process was not signalled, shows only in the log, so it
    // goes to a file of this test.
    DebugLog::configureForTesting(log);
    ProcfsListenerTable table;
    PidfdSignaller signaller;
    DevServerMonitor monitor({table, signaller, Clock::system(), QCoreApplication::applicationPid(), QDir::homePath()});

    const auto polite = Listener::httpServer(QStringLiteral("polite"), freePort(20000, 49152));
    const auto stubborn = Listener::script(QStringLiteral("stubborn"), freePort(20000, 49152), true);
    const auto stranger = Listener::httpServer(QStringLiteral("stranger"), freePort(20000, 49152));
    const auto hooked = Listener::httpServer(QStringLiteral("hooked"), freePort(20000, 49152));
    const int nothing = freePort(20000, 49152);
    ASSERT_TRUE(polite->listening && stubborn->listening && stranger->listening && hooked->listening);

    monitor.refresh();
    // refresh hands its result over later, so the test waits until the list holds one of its own
    // servers.
    ASSERT_TRUE(waitUntil([&] { return find(monitor.servers(), stranger->port); }, 5000));
    // A copy, because find returns pointers into it and the monitor's own list may change while
    // the stops run.
    const QList<DevServer> listed = monitor.servers();
    monitor.stop(*find(listed, polite->port));
    monitor.stop(*find(listed, stubborn->port));
    // As if the listed process had ended and its pid been reused by the one running now.
    DevServer stale = *find(listed, stranger->port);
    // One step off the real start time is enough: the pid still exists, but it no longer names the
    // process that was listed.
    stale.startTime += 1;
    monitor.stop(stale);
    // Here only the port is given, so the monitor has to find the process behind it by itself.
    monitor.stopPort(hooked->port);
    monitor.stopPort(nothing);

    // The two-second limit is shorter than the delay before a stop is forced, so the stubborn
    // server can still be seen alive on the next line.
    EXPECT_TRUE(waitUntil([&] { return !polite->running(); }, 2000)) << "SIGTERM ends a polite server at once";
    EXPECT_TRUE(stubborn->running());
    ASSERT_TRUE(waitUntil([&] { return monitor.stopping().isEmpty() && !hooked->running(); }, 8000));
    EXPECT_TRUE(waitUntil([&] { return !stubborn->running(); }, 2000));
    // Qt reports death by a signal as CrashExit. This server ignores SIGTERM, so it had to be
    // SIGKILL.
    EXPECT_EQ(stubborn->process.exitStatus(), QProcess::CrashExit) << "killed";
    EXPECT_TRUE(stranger->running());

    DebugLog::flush();
    const QString text = QString::fromUtf8(testenv::readFile(log));
    EXPECT_TRUE(text.contains(
        QStringLiteral("devservers: asked python3 (%1) on :%2 to stop").arg(polite->pid).arg(polite->port)));
    // The space after the pid keeps a longer pid from matching: "forced 123 " is not found in
    // "forced 1234 to stop".
    EXPECT_FALSE(text.contains(QStringLiteral("forced %1 ").arg(polite->pid)));
    EXPECT_TRUE(text.contains(QStringLiteral("devservers: forced %1 to stop").arg(stubborn->pid)));
    EXPECT_TRUE(text.contains(QStringLiteral("devservers: python3 (%1) on :%2 is gone, not signalled")
                                  .arg(stranger->pid)
                                  .arg(stranger->port)));
    EXPECT_TRUE(text.contains(
        QStringLiteral("devservers: asked python3 (%1) on :%2 to stop").arg(hooked->pid).arg(hooked->port)));
    EXPECT_TRUE(text.contains(QStringLiteral("devservers: nothing on :%1").arg(nothing)));
    DebugLog::configureForTesting(std::nullopt);
}

TEST(LiveDevServers, AnotherUsersServerIsNeitherListedNorStopped)
{
    if (ProcOwner::currentUser() != 0)
        GTEST_SKIP() << "only root can start a server as another user here";
    constexpr quint64 kNobody = 65534;
    const auto theirs = Listener::otherUser(kNobody, freePort(20000, 49152));
    const auto mine = Listener::httpServer(QStringLiteral("mine"), freePort(20000, 49152));
    ASSERT_TRUE(theirs->listening && mine->listening);

    ProcfsListenerTable table;
    const QList<DevServer> servers
        = DevServerMonitor::scan(table, QCoreApplication::applicationPid(), QDir::homePath());
    EXPECT_TRUE(find(servers, mine->port));
    EXPECT_EQ(find(servers, theirs->port), nullptr) << "root's page lists only root's servers";

    // Asked for it by pid and start time, the signaller still hands out nothing.
    ProcfsListenerTable theirTable(QStringLiteral("/proc"), kNobody);
    const auto process = theirTable.process(theirs->pid);
    ASSERT_TRUE(process && process->startTime > 0);
    PidfdSignaller signaller;
    EXPECT_EQ(signaller.open(theirs->pid, process->startTime), nullptr);
    // Same pid and same start time, only another user: this shows that the refusal above rests on
    // the owner.
    EXPECT_NE(PidfdSignaller(QStringLiteral("/proc"), kNobody).open(theirs->pid, process->startTime), nullptr)
        << "the same process is found for its own user";
    DevServerMonitor monitor({table, signaller, Clock::system(), QCoreApplication::applicationPid(), QDir::homePath()});
    // Built by hand, because the list never offers this server. The start time is the right one,
    // so the entry is not turned away as stale.
    monitor.stop(DevServer {theirs->port, qint32(theirs->pid), QStringLiteral("python3"), QString(),
        QStringLiteral("Python"), process->startTime});
    // The stop is handled in the background. Checking before it is finished would find the process
    // alive whatever the monitor did.
    monitor.waitForIdle();
    EXPECT_TRUE(theirs->running());
}
