// The dev-server rules, the /proc listener table over fixture trees, and the monitor's
// scanning and stopping against fakes.
#include "core/debug_log.h"
#include "platform/clock/manual_clock.h"
#include "platform/procfs/fake_listeners.h"
#include "platform/procfs/proc_files.h"
#include "platform/procfs/procfs_listener_table.h"
#include "support/test_env.h"
#include "tools/demo_dev_servers.h"
#include "tools/dev_server_monitor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

// A fixed home folder, so that the paths and the "~" in the expected texts do not depend on who
// runs the tests.
const QString kHome = QStringLiteral("/home/ada");

} // namespace

TEST(DevServerRules, KindAndDevProcessTable)
{
    // Each row gives a process as /proc would show it, the kind expected for it and whether it
    // belongs in the list. The two answers are separate: node on port 52000 is still of kind Node
    // but is not listed.
    const struct
    {
        // The short name from the kernel, which cuts it to 15 characters. That is why "next-server
        // (v1" and "systemd-resolve" end where they do, and why the rules also need the arguments
        // and the path.
        const char *command;
        const char *args;
        const char *path;
        int port;
        const char *kind; // "" for none
        bool listed;
    } cases[] = {
        {"node", "node server.js", "/usr/bin/node", 3000, "Node", true},
        {"node", "node server.js", "/usr/bin/node", 52000, "Node", false}, // a generic runtime on a high port
        {"node", "node /home/ada/shop/node_modules/.bin/vite", "/usr/bin/node", 52000, "Vite", true},
        {"next-server (v1", "next-server (v14.2.3)", "/usr/bin/node", 3000, "Next.js", true},
        {"node", "node /home/ada/shop/node_modules/next/dist/server/lib/start-server.js", "/usr/bin/node", 3001,
            "Next.js", true},
        {"python3", "python3 -m http.server 8000", "/usr/bin/python3.11", 8000, "Python", true},
        {"python3", "python3 manage.py runserver", "/usr/bin/python3.11", 8000, "Django", true},
        {"python3", "/home/ada/venv/bin/python3 /home/ada/venv/bin/gunicorn app:app", "/usr/bin/python3.11", 8001,
            "Gunicorn", true},
        {"ruby", "ruby /usr/local/bin/jekyll serve", "/usr/bin/ruby3.1", 4000, "Jekyll", true},
        {"java", "/usr/bin/java -jar app.jar", "/usr/lib/jvm/java-17-openjdk-amd64/bin/java", 8080, "Java", true},
        {"java", "/usr/bin/java -jar app.jar", "/usr/lib/jvm/java-17-openjdk-amd64/bin/java", 52000, "Java", false},
        {"postgres", "/usr/lib/postgresql/15/bin/postgres -D /var/lib/postgresql/15/main",
            "/usr/lib/postgresql/15/bin/postgres", 5432, "Postgres", true},
        {"redis-server", "/usr/bin/redis-server 127.0.0.1:6379", "/usr/bin/redis-server", 6379, "Redis", true},
        {"myapi", "/home/ada/go/bin/myapi", "/home/ada/go/bin/myapi", 8080, "", true},
        {"myapi", "/home/ada/go/bin/myapi", "/home/ada/go/bin/myapi", 50000, "", false},
        // Containers count everywhere, before every other rule.
        {"dockerd", "/usr/sbin/dockerd -H fd://", "/usr/sbin/dockerd", 2375, "Docker", true},
        {"docker-proxy", "/usr/bin/docker-proxy -proto tcp -host-port 61000", "/usr/bin/docker-proxy", 61000, "Docker",
            true},
        {"rootlessport", "rootlessport docker -mcp", "/usr/bin/rootlessport", 8080, "Docker", true},
        // Coding agents, their tool servers and ourselves are never listed.
        {"claude", "claude", "/home/ada/.local/bin/claude", 3000, "", false},
        {"code", "/usr/share/code/code --type=utility", "/usr/share/code/code", 3000, "", false},
        {"node", "node /home/ada/tools/mcp-server/index.js", "/usr/bin/node", 3000, "Node", false},
        {"velmora", "/usr/bin/velmora", "/usr/bin/velmora", 3000, "", false},
        // System daemons.
        {"sshd", "sshd: /usr/sbin/sshd -D", "/usr/sbin/sshd", 22, "", false},
        {"systemd-resolve", "/lib/systemd/systemd-resolved", "/usr/lib/systemd/systemd-resolved", 53, "", false},
        {"systemd", "/sbin/init", "/lib/systemd/systemd", 111, "", false},
        {"cupsd", "/usr/libexec/cups/cupsd", "/usr/libexec/cups/cupsd", 631, "", false},
        // Desktop applications: packaged, snapped, Flatpak'd or AppImage'd, unless an interpreter runs.
        {"slack", "/opt/Slack/slack --startup", "/opt/Slack/slack", 8080, "", false},
        {"python3", "/opt/tools/bin/python3 -m http.server 9000", "/opt/tools/bin/python3", 9000, "Python", true},
        {"firefox", "/snap/firefox/4173/usr/lib/firefox/firefox", "/snap/firefox/4173/usr/lib/firefox/firefox", 9222,
            "", false},
        {"spotify", "/app/extra/share/spotify/spotify", "/app/extra/share/spotify/spotify", 4070, "", false},
        {"obsidian", "/tmp/.mount_ObsidiXyZ/obsidian", "/tmp/.mount_ObsidiXyZ/obsidian", 27123, "", false},
        {"syncthing", "/home/ada/.local/share/flatpak/app/x/syncthing",
            "/home/ada/.local/share/flatpak/app/x/syncthing", 8384, "", false},
        // A user's own binaries in /usr/bin stay eligible.
        {"hugo", "/usr/bin/hugo server", "/usr/bin/hugo", 1313, "Hugo", true},
    };
    for (const auto &c : cases) {
        const QString args = QString::fromLatin1(c.args);
        const QString path = QString::fromLatin1(c.path);
        // The kind comes from the arguments and the path alone. The short name and the port take
        // part only in the second decision, isDevProcess, which is given the detected kind.
        const auto kind = DevServerRules::detectKind(args, path);
        // An empty kind in the table stands for no kind at all, so it is turned into nullopt and
        // not into an empty string.
        const std::optional<QString> expected
            = *c.kind ? std::optional<QString>(QString::fromLatin1(c.kind)) : std::nullopt;
        EXPECT_EQ(kind, expected) << c.args;
        EXPECT_EQ(
            DevServerRules::isDevProcess(QString::fromLatin1(c.command), args, path, kind, c.port, kHome), c.listed)
            << c.args << " on " << c.port;
    }
}

TEST(DevServerRules, ProjectTagAndDetail)
{
    // Port and pid are the same for every case, so only the folder, the kind and the process name
    // can make the texts differ.
    const auto server = [](QString cwd, std::optional<QString> kind, QString process = QStringLiteral("node")) {
        return DevServer {3000, 48211, process, cwd, kind};
    };
    // A working folder of home or "/" says nothing about the project, so the name falls back to
    // the kind and then to the process. In the home folder Vite becomes the project name and the
    // tag is dropped, as it would say the same twice. /home/adam/site is not shortened:
    // "/home/ada" is a prefix of the text but not a parent folder.
    const struct
    {
        DevServer server;
        const char *project;
        const char *tag; // "" for none
        const char *detail;
    } cases[] = {
        {server(kHome + "/code/aurora-shop", QStringLiteral("Next.js")), "aurora-shop", "Next.js",
            "~/code/aurora-shop · node"},
        {server(kHome, QStringLiteral("Vite")), "Vite", "", "~ · node"},
        {server(QStringLiteral("/"), std::nullopt), "node", "", "/ · node"},
        {server(QString(), QStringLiteral("Postgres"), QStringLiteral("postgres")), "Postgres", "",
            "postgres · pid 48211"},
        {server(QStringLiteral("/home/adam/site"), QStringLiteral("Hugo")), "site", "Hugo", "/home/adam/site · node"},
        {server(QStringLiteral("/srv/vite"), QStringLiteral("Vite")), "vite", "Vite", "/srv/vite · node"},
    };
    for (const auto &c : cases) {
        // The expected texts are read as UTF-8 because the detail line has a middle dot in it.
        EXPECT_EQ(c.server.project(kHome), QString::fromUtf8(c.project)) << c.detail;
        EXPECT_EQ(DevServerTexts::tag(c.server, kHome).value_or(QString()), QString::fromUtf8(c.tag)) << c.detail;
        EXPECT_EQ(DevServerTexts::detailLine(c.server, kHome), QString::fromUtf8(c.detail));
    }
    EXPECT_EQ(server(QString(), std::nullopt).url().toString(), QStringLiteral("http://localhost:3000"));
    EXPECT_EQ(DevServerTexts::subtitle(0), QStringLiteral("Nothing listening on localhost"));
    EXPECT_EQ(DevServerTexts::subtitle(1), QStringLiteral("1 running on localhost"));
    EXPECT_EQ(DevServerTexts::subtitle(4), QStringLiteral("4 running on localhost"));
    for (const char *db : {"Postgres", "Redis", "MySQL", "MongoDB"})
        EXPECT_FALSE(DevServerRules::hasWebPage(QString::fromLatin1(db)));
    // Having no kind does not rule a web page out; the databases above are what does.
    EXPECT_TRUE(DevServerRules::hasWebPage(std::nullopt));
    EXPECT_TRUE(DevServerRules::hasWebPage(QStringLiteral("Docker")));
}

TEST(ListenerTable, SocketTablesAndStatLines)
{
    QHash<quint64, int> ports;
    // Addresses and ports are in hex: 0BB8 is 11 * 256 + 184 = 3000. State 0A is a listening
    // socket and 01 an established connection, so row 1 must be skipped although it has the same
    // port. Row 2 listens, but its inode is 0, which no process could be matched to.
    const QByteArray tcp
        = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
          "   0: 0100007F:0BB8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 5551 1 0 100 0 0 "
          "10 0\n"
          "   1: 0100007F:0BB8 0100007F:D2F0 01 00000000:00000000 00:00000000 00000000  1000        0 5552 1 0 20 4 30 "
          "10 -1\n"
          "   2: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 0 1 0 100 0 0 10 "
          "0\n";
    // The same layout with longer addresses. 1435 in hex is 5173, and the second row is the IPv4
    // loopback address written in its IPv6-mapped form.
    const QByteArray tcp6
        = "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
          "tm->when retrnsmt   uid  timeout inode\n"
          "   0: 00000000000000000000000000000000:1435 00000000000000000000000000000000:0000 0A 00000000:00000000 "
          "00:00000000 00000000  1000        0 7771 1 0 100 0 0 10 0\n"
          "   1: 0000000000000000FFFF00000100007F:0BB8 00000000000000000000000000000000:0000 0A 00000000:00000000 "
          "00:00000000 00000000  1000        0 7772 1 0 100 0 0 10 0\n";
    EXPECT_TRUE(ProcText::parseListeningSockets(tcp, ports));
    EXPECT_TRUE(ProcText::parseListeningSockets(tcp6, ports));
    // Both calls add to one map from inode to port. Port 3000 is in it twice, under 5551 and 7772,
    // as the inode is the key.
    EXPECT_EQ(ports, (QHash<quint64, int> {{5551, 3000}, {7771, 5173}, {7772, 3000}}))
        << "listening only, and no socket without an inode";
    QHash<quint64, int> more;
    // ZZZZ is not a hex number, so the result is false, yet the next row is still read: 0050 is
    // port 80. The return value tells of a bad row, not of an empty map.
    EXPECT_FALSE(ProcText::parseListeningSockets("   0: 0100007F:ZZZZ 00000000:0000 0A 0:0 0:0 0 0 0 42\n"
                                                 "   1: 0100007F:0050 00000000:0000 0A 0:0 0:0 0 0 0 43\n",
        more));
    EXPECT_EQ(more, (QHash<quint64, int> {{43, 80}})) << "a bad line is skipped, the good ones kept";

    // A process name may itself contain spaces and brackets, so fields can be counted only after
    // the last ")". The state S is field 3 there, and the start time, field 22, is 987654.
    EXPECT_EQ(ProcText::parseStartTime("4242 (a) b (c) S 1 4242 4242 0 -1 4194560 500 0 0 0 10 5 0 0 20 0 3 0 "
                                       "987654 12345678 900 18446744073709551615"),
        987654u);
    // A line that ends before the start time gives no value. A made-up 0 would look like a real
    // time.
    EXPECT_EQ(ProcText::parseStartTime("4242 (x) S 1 2 3"), std::nullopt);
    EXPECT_EQ(ProcText::parseStartTime("garbage"), std::nullopt);
}

namespace {

// A /proc laid out like the kernel's, with fd links naming sockets.
class FakeProc
{
public:
    // Each instance has its own fresh root and starts without socket tables, so a test can also
    // scan a tree that has none.
    FakeProc()
        : root(testenv::freshDir(QStringLiteral("proc")))
    { }
    void tables(const QByteArray &tcp, const QByteArray &tcp6)
    {
        // Both tables are replaced as a whole, so a caller has to pass the rows that should remain
        // as well.
        testenv::writeFile(root + "/net/tcp", tcp);
        testenv::writeFile(root + "/net/tcp6", tcp6);
    }
    // The process runs as the user the test runs as unless real and effective ids are given.
    void process(qint64 pid, const QByteArray &comm, const QByteArray &cmdline, const QString &exe, const QString &cwd,
        quint64 start, const QList<quint64> &sockets, std::optional<std::pair<quint64, quint64>> uids = {})
    {
        // Calling this again for a pid rewrites its files, but QFile::link does not replace a link
        // that exists. A test that changes a process's sockets must remove its fd folder first.
        const QString dir = root + QLatin1Char('/') + QString::number(pid);
        const auto [real, effective] = uids.value_or(std::pair {ProcOwner::currentUser(), ProcOwner::currentUser()});
        testenv::writeFile(dir + "/comm", comm + '\n');
        // The Uid line holds the real, effective, saved and file system ids in that order. The
        // last two simply follow the effective one here.
        testenv::writeFile(dir + "/status",
            "Name:\t" + comm + "\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t" + QByteArray::number(real) + '\t'
                + QByteArray::number(effective) + '\t' + QByteArray::number(effective) + '\t'
                + QByteArray::number(effective) + "\nGid:\t0\t0\t0\t0\n");
        testenv::writeFile(dir + "/cmdline", cmdline);
        // The zeros fill the places up to the start time, which has to be field 22 of the line,
        // counted with the pid as field 1.
        testenv::writeFile(dir + "/stat",
            QByteArray::number(pid) + " (" + comm + ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 "
                + QByteArray::number(start) + " 100 10");
        // The targets need not exist on the machine, since a link can be read without following
        // it.
        QFile::link(exe, dir + "/exe");
        QFile::link(cwd, dir + "/cwd");
        // Writing a file and deleting it again leaves an empty fd folder, which is needed before
        // links can be placed in it.
        testenv::writeFile(dir + "/fd/.keep", "");
        QFile::remove(dir + "/fd/.keep");
        // Numbering starts after the three standard streams, so the first socket in the list is
        // always fd 3. One of the steps below removes a socket by that name.
        int fd = 3;
        for (quint64 inode : sockets)
            QFile::link(QStringLiteral("socket:[%1]").arg(inode), dir + "/fd/" + QString::number(fd++));
        // One more link that names no socket, as real processes have, so the scan must pass over
        // it.
        QFile::link(QStringLiteral("/dev/null"), dir + "/fd/" + QString::number(fd));
    }
    QString root;
};

// A command line as the kernel keeps it: each part ended by a NUL.
QByteArray argv(std::initializer_list<const char *> parts)
{
    // A NUL follows the last part too: node and server.js become "node", NUL, "server.js", NUL.
    QByteArray out;
    for (const char *part : parts)
        out += QByteArray(part) + '\0';
    return out;
}

// Builds one row of /proc/net/tcp for a socket listening on 127.0.0.1. The port is written as four
// hex digits, so 3000 becomes BB8 and then 0BB8. The user column is always 1000 and has no
// influence on the tests, as ownership comes from the status file of the process.
QByteArray listen4(int slot, int port, quint64 inode)
{
    return QByteArray("   ") + QByteArray::number(slot)
        + ": 0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0')
        + " 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 " + QByteArray::number(inode)
        + " 1 0 100 0 0 10 0\n";
}

// The IPv6 counterpart, listening on every address. Only the width of the address fields and the
// address itself differ.
QByteArray listen6(int slot, int port, quint64 inode)
{
    return QByteArray("   ") + QByteArray::number(slot)
        + ": 00000000000000000000000000000000:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0')
        + " 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 "
        + QByteArray::number(inode) + " 1 0 100 0 0 10 0\n";
}

} // namespace

TEST(ListenerTable, ScanOverAFixtureTree)
{
    FakeProc proc;
    proc.tables(listen4(0, 5173, 101) + listen4(1, 8000, 201) + listen4(2, 52000, 301) + listen4(3, 4000, 401),
        listen6(0, 5173, 102));
    // A Vite server on both IPv4 and IPv6, and a worker it forked that shares the sockets.
    proc.process(700, "node", argv({"node", "/home/ada/orbit/node_modules/.bin/vite"}), "/usr/bin/node",
        "/home/ada/orbit", 5000, {101, 102});
    // It holds only one of the two sockets, so it also shows that a process is found through any
    // single one.
    proc.process(701, "node", argv({"node", "/home/ada/orbit/node_modules/.bin/vite"}), "/usr/bin/node",
        "/home/ada/orbit", 5100, {101});
    // A Python server whose folder was removed while it ran.
    proc.process(800, "python3", argv({"python3", "-m", "http.server"}), "/usr/bin/python3.11",
        "/home/ada/old-site (deleted)", 6000, {201});
    // A plain Node server on a high port: not a dev server.
    proc.process(900, "node", argv({"node", "app.js"}), "/usr/bin/node", "/home/ada/api", 7000, {301});
    // Ourselves.
    proc.process(999, "velmora", argv({"velmora"}), "/usr/bin/velmora", "/home/ada", 8000, {401});

    ProcfsListenerTable table(proc.root);
    // Rows are sorted by port and then by pid. Process 700 holds two sockets on 5173 but has one
    // row, while the forked worker has its own, because this level reports holders and not
    // servers.
    EXPECT_EQ(
        table.listeners(), (QList<ListenerRow> {{4000, 999}, {5173, 700}, {5173, 701}, {8000, 800}, {52000, 900}}));
    const auto details = table.process(800);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->arguments, QStringLiteral("python3 -m http.server"));
    // The kernel adds " (deleted)" to the link of a removed folder. That is taken off, so the
    // project name stays readable.
    EXPECT_EQ(details->cwd, QStringLiteral("/home/ada/old-site"));
    EXPECT_EQ(details->startTime, 6000u);
    EXPECT_EQ(table.process(12345), std::nullopt) << "gone";

    const QList<DevServer> servers = DevServerMonitor::scan(table, 999, kHome);
    // Five rows become two servers: 701 is merged into 700 on the same port, 999 is our own pid,
    // and bare Node on 52000 does not pass the rules.
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0], (DevServer {5173, 700, "node", "/home/ada/orbit", QStringLiteral("Vite")}));
    EXPECT_EQ(servers[0].startTime, 5000u);
    EXPECT_EQ(servers[1], (DevServer {8000, 800, "python3", "/home/ada/old-site", QStringLiteral("Python")}));
}

TEST(ListenerTable, OnlyTheUsersOwnProcessesAreListed)
{
    // Run as root, the app could look into every process: it still lists only its user's.
    const quint64 me = ProcOwner::currentUser();
    // Derived from the current user, so the two differ whoever runs the test, root included.
    const quint64 other = me + 1;
    // Both ids must be the user's. The last two cases each have one that matches, so a check of a
    // single id would let one of them through.
    const struct
    {
        const char *name;
        quint64 real;
        quint64 effective;
        bool listed;
    } cases[] = {
        {"the user's own server", me, me, true},
        {"another user's server", other, other, false},
        {"started by the user, running with another's rights", me, other, false},
        {"another's, running with the user's rights", other, me, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, so that no process of an earlier case is found again.
        FakeProc proc;
        proc.tables(listen4(0, 3000, 11), QByteArray());
        proc.process(10, "node", argv({"node", "server.js"}), "/usr/bin/node", "/srv/a", 1, {11},
            std::pair {c.real, c.effective});
        ProcfsListenerTable table(proc.root, me);
        EXPECT_EQ(table.listeners().size(), c.listed ? 1 : 0);
        // The own pid passed here is 1, not 10, so a missing server is due to its owner and not to
        // the rule about ourselves.
        EXPECT_EQ(DevServerMonitor::scan(table, 1, kHome).size(), c.listed ? 1 : 0);
    }
    // The effective id is the second number on the line: the real id is 1000 here and the
    // effective one 0.
    EXPECT_EQ(ProcText::parseUids("Name:\tx\nUid:\t1000\t0\t0\t0\n")->effective, 0u);
    EXPECT_EQ(ProcText::parseUids("Name:\tx\nUid:\tabc\n"), std::nullopt);
    EXPECT_EQ(ProcText::parseUids("Name:\tx\n"), std::nullopt);
}

TEST(ListenerTable, BrokenTablesGiveWhatCanBeRead)
{
    FakeProc proc;
    // The same table object is used before and after the files appear, so an empty first scan must
    // not stop the later ones.
    ProcfsListenerTable table(proc.root);
    EXPECT_TRUE(table.listeners().isEmpty()) << "no tables at all";
    proc.tables("garbage line\n" + listen4(0, 3000, 11), QByteArray());
    proc.process(10, "node", QByteArray(), "/usr/bin/node", "/srv/a", 1, {11});
    // The garbage line costs only itself. The row after it is still matched to process 10.
    EXPECT_EQ(table.listeners(), (QList<ListenerRow> {{3000, 10}}));
    EXPECT_TRUE(table.sawMalformedTable());
    // A process without a command line (a kernel thread, or one that is exiting) is still named.
    const QList<DevServer> servers = DevServerMonitor::scan(table, 1, kHome);
    ASSERT_EQ(servers.size(), 1);
    // Without arguments the name comes from the short process name, and the kind can only come
    // from the path of the executable.
    EXPECT_EQ(servers[0].process, QStringLiteral("node"));
    EXPECT_EQ(servers[0].kind, QStringLiteral("Node"));
}

// Every /proc read stops at its file's limit: what a table holds within it is read, a line cut
// short never is.
TEST(ProcFiles, ReadsStopAtTheirLimit)
{
    using ProcFiles::Overflow;
    const QString dir = testenv::freshDir(QStringLiteral("proc-limits"));
    // Opening a pipe for reading normally blocks until someone writes. Nobody does here, so a
    // reader that waits would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0600), 0);
    const struct
    {
        const char *what;
        QByteArray content;
        // Counted in bytes. In the first case 14 bytes reach "row 1", "row 2" and two letters of
        // the third row, so reading whole lines goes back to the last newline. In the third case
        // 10 bytes contain no newline, so nothing is left.
        qsizetype limit;
        Overflow overflow;
        // An empty value and no value differ: a file that was read but gave nothing is an empty
        // array, while a file that could not be read is nullopt.
        std::optional<QByteArray> read;
    } cases[] = {
        {"a table past its limit keeps its whole rows", "row 1\nrow 2\nrow 3\n", 14, Overflow::wholeLines,
            "row 1\nrow 2\n"},
        {"a file at its limit is whole", "row 1\nrow 2", 11, Overflow::wholeLines, "row 1\nrow 2"},
        {"one line past its limit gives nothing", "4242 (node) S 1 2 3", 10, Overflow::wholeLines, ""},
        {"text only shown keeps what fits", QByteArray("node\0server.js\0", 16), 8, Overflow::prefix,
            QByteArray("node\0ser", 8)},
        {"an empty file", "", 10, Overflow::wholeLines, ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir + QStringLiteral("/file-%1").arg(n++);
        testenv::writeFile(path, c.content);
        // The limit itself is still allowed: 11 bytes with a limit of 11 come back complete,
        // although the last line has no newline.
        EXPECT_EQ(ProcFiles::read(QFile::encodeName(path), c.limit, c.overflow), c.read);
    }
    EXPECT_EQ(ProcFiles::read(QFile::encodeName(dir + QStringLiteral("/fifo")), 100), std::nullopt)
        << "a pipe is never waited on";
    EXPECT_EQ(ProcFiles::read(QFile::encodeName(dir + QStringLiteral("/missing")), 100), std::nullopt);
    EXPECT_EQ(ProcFiles::read(QFile::encodeName(dir), 100), std::nullopt) << "a folder";
    // The kernel's own files report no size and are read all the same.
    const auto status = ProcFiles::read("/proc/self/status", ProcFiles::kMaxStatus);
    ASSERT_TRUE(status);
    EXPECT_TRUE(ProcText::parseUids(*status));
}

TEST(ListenerTable, ASocketTablePastItsLimitGivesTheListenersBeforeTheCut)
{
    FakeProc proc;
    // The kernel lists listening sockets first, then connections: tens of thousands of them here.
    QByteArray tcp = listen4(0, 3000, 11);
    // A row in state 01, an established connection. It takes up space in the table without ever
    // being a listener.
    const QByteArray connection = "   1: 0100007F:0BB8 0100007F:D2F0 01 00000000:00000000 00:00000000 00000000  1000 "
                                  "       0 5552 1 0 20 4 30 10 -1\n";
    // Filling until the limit is passed makes the test follow the constant if that changes, and it
    // puts the row added afterwards beyond the limit for certain.
    while (tcp.size() <= ProcFiles::kMaxSocketTable)
        tcp += connection;
    tcp += listen4(2, 4000, 12);
    proc.tables(tcp, QByteArray());
    // The process holds both sockets, so if port 4000 is not reported, the cut is the only reason.
    proc.process(10, "node", argv({"node", "server.js"}), "/usr/bin/node", "/srv/a", 1, {11, 12});
    ProcfsListenerTable table(proc.root);
    EXPECT_EQ(table.listeners(), (QList<ListenerRow> {{3000, 10}})) << "the rows within the limit";
    // Reaching the limit is told apart from bad content: the last row was dropped, not parsed and
    // refused.
    EXPECT_FALSE(table.sawMalformedTable()) << "a row cut short is not read";
}

// The table keeps its mapping between scans; each step changes the tree and scans again, and
// says whether that scan has to look at every process again.
TEST(ListenerTable, KeptMappingFollowsHoldersThatLeaveOrLetGo)
{
    FakeProc proc;
    // One table for the whole test, because what is tested is the mapping it carries from one scan
    // to the next.
    ProcfsListenerTable table(proc.root);
    // A process holding exactly these sockets (and /dev/null), whatever it held before.
    const auto server = [&](qint64 pid, const QList<quint64> &sockets) {
        // The links of the earlier call have to go first; otherwise the sockets the process no
        // longer holds would stay behind.
        QDir(proc.root + QLatin1Char('/') + QString::number(pid) + "/fd").removeRecursively();
        proc.process(pid, "node", argv({"node", "server.js"}), "/usr/bin/node", "/srv/app", quint64(pid), sockets);
    };
    const auto gone
        = [&](qint64 pid) { QDir(proc.root + QLatin1Char('/') + QString::number(pid)).removeRecursively(); };
    // The steps form one story. Each starts from the tree the step before it left, so none can be
    // moved or removed alone.
    struct Step
    {
        const char *what;
        std::function<void()> change;
        QList<ListenerRow> rows;
        // Whether the kept mapping is not enough for this scan. That is so when a socket is new,
        // or when a known one is no longer held by the process recorded for it. A socket that only
        // disappears needs no search.
        bool walksAll;
    };
    const std::vector<Step> steps {
        {"a server binds :3000",
            [&] {
                proc.tables(listen4(0, 3000, 11), QByteArray());
                server(500, {11});
            },
            {{3000, 500}}, true},
        {"nothing changes", [] {}, {{3000, 500}}, false},
        // The socket set stays the same throughout the next two steps.
        {"it forks a daemon that keeps the socket, and exits",
            [&] {
                // The inode stays 11, so the socket table looks the same as before. Only looking
                // at the recorded holder again shows that 500 is gone.
                server(501, {11});
                gone(500);
            },
            {{3000, 501}}, true},
        {"the daemon passes the socket to a worker and closes its own",
            [&] {
                server(502, {11});
                // Process 501 stays alive and only loses its link, so checking that the holder
                // still exists would not be enough.
                QFile::remove(proc.root + "/501/fd/3");
            },
            {{3000, 502}}, true},
        {"a second server binds :4000",
            [&] {
                proc.tables(listen4(0, 3000, 11) + listen4(1, 4000, 12), QByteArray());
                server(503, {12});
            },
            {{3000, 502}, {4000, 503}}, true},
        {"a third binds :5000 in the same process",
            [&] {
                proc.tables(listen4(0, 3000, 11) + listen4(1, 4000, 12) + listen4(2, 5000, 13), QByteArray());
                // The holder is already known, but nothing says yet who holds inode 13, so every
                // process is looked at.
                server(503, {12, 13});
            },
            {{3000, 502}, {4000, 503}, {5000, 503}}, true},
        {"the :4000 socket closes, its process keeps :5000",
            [&] {
                proc.tables(listen4(0, 3000, 11) + listen4(2, 5000, 13), QByteArray());
                // Inode 12 leaves the table and 503 still holds 13, so each remaining socket has a
                // confirmed holder and no search is needed.
                server(503, {13});
            },
            {{3000, 502}, {5000, 503}}, false},
        {"the :3000 socket closes and its holder exits",
            [&] {
                proc.tables(listen4(2, 5000, 13), QByteArray());
                gone(502);
            },
            {{5000, 503}}, false},
        {"a server binds :3000 again",
            [&] {
                // The port is the same as before, but the socket is new, with inode 14. The
                // mapping goes by inode and not by port.
                proc.tables(listen4(0, 3000, 14) + listen4(2, 5000, 13), QByteArray());
                server(504, {14});
            },
            {{3000, 504}, {5000, 503}}, true},
        {"it closes its socket while the :5000 one passes from its holder to a child",
            [&] {
                // Two changes at once: the socket that closes needs no search, but 503 no longer
                // holds inode 13, which does.
                proc.tables(listen4(2, 5000, 13), QByteArray());
                server(504, {});
                server(505, {13});
                gone(503);
            },
            {{5000, 505}}, true},
        {"every socket closes", [&] { proc.tables(QByteArray(), QByteArray()); }, {}, false},
    };
    for (const Step &step : steps) {
        step.change();
        // The count is taken just before the scan, so the comparison below is about this one scan
        // and not about the earlier steps.
        const int walks = table.fullWalks();
        EXPECT_EQ(table.listeners(), step.rows) << step.what;
        EXPECT_EQ(table.fullWalks() > walks, step.walksAll) << step.what;
    }

    // A steady state reads the holders again, not every process.
    proc.tables(listen4(0, 5000, 21), QByteArray());
    server(601, {21});
    EXPECT_EQ(table.listeners(), (QList<ListenerRow> {{5000, 601}}));
    // Taken after the scan that had to find 601, so the next scan must leave the count as it is.
    const int walks = table.fullWalks();
    EXPECT_EQ(table.listeners(), (QList<ListenerRow> {{5000, 601}}));
    EXPECT_EQ(table.fullWalks(), walks);
}

namespace {

// Gives each test a monitor over fakes: a list of listeners, a signaller that records what it is
// sent, and a clock that moves only when told to. Work runs on the monitor's worker, so a test has
// to wait for it before it checks a result.
class MonitorTest : public ::testing::Test
{
protected:
    MonitorTest()
        : log(testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log"))
    {
        // Set before a test builds its monitor, so the log holds everything from its first line
        // on.
        DebugLog::configureForTesting(log);
    }
    ~MonitorTest() override { DebugLog::configureForTesting(std::nullopt); }

    std::unique_ptr<DevServerMonitor> monitor()
    {
        // The monitor is handed the fixture's own fakes, so it must be gone before the fixture is.
        // A pointer local to the test body sees to that.
        return std::make_unique<DevServerMonitor>(
            DevServerMonitor::Dependencies {listeners, signaller, clock, kOwnPid, kHome});
    }
    // Replaces the whole list with node servers, each given as port, pid and start time. The
    // signaller is told the same start times, as it decides whether a pid still names the listed
    // process. Processes that leave the list are not reported as gone; a test does that with
    // setGone.
    void serve(QList<std::tuple<int, qint64, quint64>> rows)
    {
        QList<ListenerRow> list;
        QMap<qint64, ListenerProcess> processes;
        for (const auto &[port, pid, start] : rows) {
            list.append({port, pid});
            processes.insert(pid, ListenerProcess {"node", "node server.js", "/usr/bin/node", "/srv/app", start});
            signaller.setAlive(pid, start);
        }
        listeners.set(list, processes);
    }
    QString logText()
    {
        // Without the flush, lines still on their way to the file could be overlooked.
        DebugLog::flush();
        return QString::fromUtf8(testenv::readFile(log));
    }
    // Moves time on and lets the worker's answers arrive.
    void advance(DevServerMonitor &m, qint64 ms)
    {
        // Waiting first lets work already begun finish at the old time. Waiting again after the
        // clock moves collects what the timers that came due have started.
        m.waitForIdle();
        clock.advance(ms);
        m.waitForIdle();
    }

    // Stands for the application's own process. The servers in these tests have other pids unless
    // a test wants this one refused.
    static constexpr qint64 kOwnPid = 4242;
    QString log;
    FakeListenerTable listeners;
    FakeProcessSignaller signaller;
    ManualClock clock;
};

} // namespace

TEST_F(MonitorTest, ScansOnlyWhileWatchedAndPublishesOnlyChanges)
{
    serve({{3000, 10, 1}});
    auto m = monitor();
    QSignalSpy changed(m.get(), &DevServerMonitor::serversChanged);
    // A false with no viewer must not take the count below zero, or the next viewer would only
    // bring it back to zero and nothing would be scanned.
    m->setActive(false);
    EXPECT_EQ(m->watchers(), 0);
    advance(*m, 10000);
    EXPECT_EQ(listeners.scans(), 0) << "creation and a lone false scan nothing";
    EXPECT_FALSE(m->lastScan());

    // Calls are counted, not merged: two viewers need two calls with false. Only the first starts
    // a scan, as the count of one below shows.
    m->setActive(true);
    m->setActive(true);
    m->waitForIdle();
    EXPECT_EQ(listeners.scans(), 1);
    ASSERT_EQ(m->servers().size(), 1);
    EXPECT_EQ(changed.count(), 1);
    // Kept as a copy, so that the time of the next scan can be compared with it.
    const QDateTime first = *m->lastScan();

    advance(*m, DevServerMonitor::kIntervalMs);
    EXPECT_EQ(listeners.scans(), 2);
    EXPECT_EQ(changed.count(), 1) << "the same list is not published again";
    // A viewer can thus tell that the list is fresh even when it has not changed.
    EXPECT_GT(*m->lastScan(), first) << "but the scan time moves";

    m->setActive(false);
    advance(*m, DevServerMonitor::kIntervalMs);
    EXPECT_EQ(listeners.scans(), 3) << "one viewer remains";
    m->setActive(false);
    EXPECT_FALSE(m->isPolling());
    // Ten intervals leave room for any timer that was still running to show itself as a further
    // scan.
    advance(*m, 10 * DevServerMonitor::kIntervalMs);
    EXPECT_EQ(listeners.scans(), 3);
}

TEST_F(MonitorTest, DemoTableServesTheSampleListAndItsServersAreNeverSignalled)
{
    DemoListenerTable demo(kHome);
    DevServerMonitor m({demo, signaller, clock, kOwnPid, kHome});
    // A single refresh scans once without any viewer, so no polling has to be started.
    m.refresh();
    m.waitForIdle();
    // The samples pass the same rules as the machine's own listeners.
    ASSERT_EQ(m.servers().size(), 4);
    EXPECT_EQ(
        m.servers()[0], (DevServer {3000, 48211, "node", kHome + "/code/aurora-shop", QStringLiteral("Next.js")}));
    EXPECT_EQ(
        m.servers()[1], (DevServer {5173, 48307, "node", kHome + "/code/orbit-dashboard", QStringLiteral("Vite")}));
    EXPECT_EQ(m.servers()[2], (DevServer {5432, 612, "postgres", QString(), QStringLiteral("Postgres")}));
    // This sample has no working folder, so its kind serves as the name of the project.
    EXPECT_EQ(m.servers()[2].project(kHome), QStringLiteral("Postgres"));
    EXPECT_EQ(
        m.servers()[3], (DevServer {8000, 50144, "python3", kHome + "/code/northwind-api", QStringLiteral("Django")}));
    EXPECT_TRUE(m.lastScan());

    // A pid whose start time is unknown may name anyone by now: no stop is even begun.
    m.stop(m.servers()[0]);
    // The refusal comes at once and leaves no mark, so the row does not show a stop that will
    // never happen.
    EXPECT_TRUE(m.stopping().isEmpty());
    advance(m, DevServerMonitor::kForceAfterMs);
    EXPECT_TRUE(signaller.sent().isEmpty());

    // Nor does the demo's signaller find a process to signal.
    DemoProcessSignaller quiet;
    // The answer is no process at all, so there is nothing a caller could send a signal to. The
    // attempt is only written to the log.
    EXPECT_EQ(quiet.open(48211, 7), nullptr);
    EXPECT_TRUE(logText().contains(QStringLiteral("demo: would stop process 48211")));
}

TEST_F(MonitorTest, APoliteServerIsAskedOnce)
{
    serve({{3000, 10, 111}});
    auto m = monitor();
    m->refresh();
    m->waitForIdle();
    // value(0) gives a default server when the list is empty, so a failed scan ends in failed
    // checks and not in a crash.
    const DevServer server = m->servers().value(0);
    m->stop(server);
    // Marked as stopping before the worker has done anything, so a viewer sees the press take
    // effect at once.
    EXPECT_TRUE(m->stopping().contains(3000));
    m->waitForIdle();
    EXPECT_EQ(signaller.sent(), (QList<FakeProcessSignaller::Sent> {{10, SIGTERM}}));

    // It quits; the refresh after 0.6 s already finds it gone.
    signaller.setGone(10);
    // The process has two sides here: the signaller must no longer find it, and the list must no
    // longer show it. Changing only one would describe a state that does not occur.
    listeners.set({}, {});
    advance(*m, DevServerMonitor::kRefreshAfterStopMs);
    EXPECT_TRUE(m->servers().isEmpty());
    EXPECT_TRUE(m->stopping().contains(3000)) << "the spinner stays until the check";
    // Only the rest of the delay is added, so both steps together make kForceAfterMs counted from
    // the stop.
    advance(*m, DevServerMonitor::kForceAfterMs - DevServerMonitor::kRefreshAfterStopMs);
    EXPECT_TRUE(m->stopping().isEmpty());
    // The check finds the process gone, so it ends the stop without a second signal.
    EXPECT_EQ(signaller.sent().size(), 1);
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("devservers: asked node (10) on :3000 to stop")));
    EXPECT_FALSE(text.contains(QStringLiteral("forced")));
}

TEST_F(MonitorTest, AStubbornServerIsKilledAfterThreeSeconds)
{
    serve({{3000, 10, 111}});
    auto m = monitor();
    m->refresh();
    m->waitForIdle();
    m->stop(m->servers().value(0));
    // One millisecond before the limit there is still only SIGTERM. The next step of 1 ms reaches
    // the limit exactly, and that already counts as due.
    advance(*m, DevServerMonitor::kForceAfterMs - 1);
    EXPECT_EQ(signaller.sent().size(), 1);
    advance(*m, 1);
    EXPECT_EQ(signaller.sent(), (QList<FakeProcessSignaller::Sent> {{10, SIGTERM}, {10, SIGKILL}}));
    EXPECT_TRUE(m->stopping().isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("devservers: forced 10 to stop")));
}

TEST_F(MonitorTest, AStalePidIsNeverSignalled)
{
    serve({{3000, 10, 111}});
    auto m = monitor();
    m->refresh();
    m->waitForIdle();
    const DevServer listed = m->servers().value(0);

    // The listed server ended and another process got its pid before the press.
    signaller.setGone(10);
    // The newcomer has the same port, pid and name and differs only in its start time, 222 instead
    // of 111.
    serve({{3000, 10, 222}});
    m->stop(listed);
    advance(*m, DevServerMonitor::kForceAfterMs);
    // Opening the process with start time 111 fails, so not even SIGTERM goes out and there is
    // nothing to follow up.
    EXPECT_TRUE(signaller.sent().isEmpty());
    EXPECT_TRUE(m->stopping().isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("devservers: node (10) on :3000 is gone, not signalled")));

    // The pid changes hands between the terminate and the check: the newcomer on the same port
    // is not killed.
    serve({{3000, 10, 222}});
    // The list is read again so that the second stop starts from the current process, with start
    // time 222.
    m->refresh();
    m->waitForIdle();
    m->stop(m->servers().value(0));
    m->waitForIdle();
    signaller.setGone(10);
    // The start time is now 333, while the stop was begun for 222. The later check has to compare
    // that too, not just whether the pid exists.
    serve({{3000, 10, 333}});
    advance(*m, DevServerMonitor::kForceAfterMs);
    // The one SIGTERM belongs to the second stop. The first sent nothing, and no SIGKILL followed.
    EXPECT_EQ(signaller.sent(), (QList<FakeProcessSignaller::Sent> {{10, SIGTERM}}));
}

TEST_F(MonitorTest, ContainersAndOurselvesAreNotStopped)
{
    auto m = monitor();
    // Both processes can be found by the signaller, and both servers carry the matching start
    // time. A refusal can then only come from the monitor's own rules.
    signaller.setAlive(10, 1);
    signaller.setAlive(kOwnPid, 1);
    // Refused for its kind. The daemon serves all containers, so stopping it would end more than
    // the one row that was pressed.
    m->stop(DevServer {2375, 10, "dockerd", QString(), QStringLiteral("Docker"), 1});
    // Refused for its pid, which equals kOwnPid; it has no kind to go by.
    m->stop(DevServer {3000, qint32(kOwnPid), "velmora", QString(), std::nullopt, 1});
    advance(*m, DevServerMonitor::kForceAfterMs);
    EXPECT_TRUE(m->stopping().isEmpty());
    EXPECT_TRUE(signaller.sent().isEmpty());
}

TEST_F(MonitorTest, StopPortHook)
{
    serve({{3000, 10, 111}});
    auto m = monitor();
    // Text that is not a number and no text at all both give no port, so nothing is stopped by
    // mistake.
    EXPECT_FALSE(DevServerMonitor::hookPort(QStringLiteral("letters")));
    EXPECT_FALSE(DevServerMonitor::hookPort(std::nullopt));
    EXPECT_EQ(DevServerMonitor::hookPort(QStringLiteral("5173")), 5173);
    // No refresh comes before this, so the monitor's list is still empty. The hook has to look for
    // the port itself and can only log that nothing is there.
    m->stopPort(5173);
    m->stopPort(3000);
    // Moving the clock by 0 only waits for the worker. No forced stop comes due, so SIGTERM stays
    // the only signal.
    advance(*m, 0);
    EXPECT_EQ(signaller.sent(), (QList<FakeProcessSignaller::Sent> {{10, SIGTERM}}));
    EXPECT_TRUE(logText().contains(QStringLiteral("devservers: nothing on :5173")));
    EXPECT_EQ(listeners.scans(), 2) << "each hook scans on the worker";
}
