// Figures for the system monitors on this machine:
//   tools_bench [--samples N] [--listeners N]
// - one statistics sample (the /proc files kept open), bare and with the stats page open and
//   painted, as the page's timer takes it;
// - one dev-server scan with N listeners of our own (explicit ports), raw (port, pid) rows (a first
//   scan that walks every process's fds, and a later one while the sockets stay the same) and
//   the whole scan, against `ss -ltnpH` run in the same session, checking both find the same
//   (port, pid) set.

#include "core/notch_state.h"
#include "platform/clock/clock.h"
#include "platform/power/system_power_source.h"
#include "platform/procfs/procfs_listener_table.h"
#include "platform/procfs/procfs_system_counters.h"
#include "tools/dev_server_monitor.h"
#include "tools/system_stats_monitor.h"
#include "tools/ui/stats_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures
{
    double median = 0;
    double p99 = 0;
};

template <typename F> Figures timeIt(int runs, F &&f)
{
    std::vector<double> us;
    us.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))]};
}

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

using Rows = QSet<QPair<int, qint64>>;

Rows ssRows(double *microseconds)
{
    QProcess ss;
    QElapsedTimer t;
    t.start();
    ss.start(QStringLiteral("ss"), {QStringLiteral("-ltnpH")});
    ss.waitForFinished(10000);
    const QString out = QString::fromUtf8(ss.readAllStandardOutput());
    *microseconds = double(t.nsecsElapsed()) / 1000.0;
    Rows rows;
    static const QRegularExpression pidRe(QStringLiteral("pid=(\\d+)"));
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() < 4)
            continue;
        const int port = f[3].mid(f[3].lastIndexOf(QLatin1Char(':')) + 1).toInt();
        auto it = pidRe.globalMatch(line);
        while (it.hasNext())
            rows.insert({port, it.next().captured(1).toLongLong()});
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int samples = 5000;
    int listeners = 50;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--samples"))
            samples = args[i + 1].toInt();
        if (args[i] == QLatin1String("--listeners"))
            listeners = args[i + 1].toInt();
    }

    // --- One statistics sample.
    {
        ProcfsSystemCounters counters;
        SystemPowerSource power(Clock::system());
        SystemStatsMonitor stats(counters, power, Clock::system());
        const Figures bare = timeIt(samples, [&] { stats.sample(); });
        std::printf("stats sample, files kept open: median %.1f us, p99 %.1f us (%d samples)\n", bare.median, bare.p99,
            samples);
        std::printf("  cpu %.3f, memory %llu/%llu, disk %llu/%llu, net %.0f/%.0f B/s, battery %s\n", stats.cpu(),
            static_cast<unsigned long long>(stats.memoryUsed()), static_cast<unsigned long long>(stats.memoryTotal()),
            static_cast<unsigned long long>(stats.diskFree()), static_cast<unsigned long long>(stats.diskTotal()),
            stats.netDownBps(), stats.netUpBps(),
            stats.batteryPercent() ? qPrintable(QString::number(*stats.batteryPercent())) : "none");

        NotchState state;
        StatsView view(stats, state);
        view.resize(860, 280);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QApplication::processEvents();
        QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
        const Figures page = timeIt(std::max(samples / 10, 50), [&] {
            stats.sample();
            view.render(&frame);
        });
        std::printf(
            "stats sample with the page updated and painted: median %.1f us, p99 %.1f us\n", page.median, page.p99);
        view.hide();
    }

    // --- Dev-server scan with our own listeners.
    {
        QTemporaryDir dir;
        QList<int> ports;
        for (int port = 41000; port < 48000 && ports.size() < listeners; port += 7) {
            if (portIsFree(port))
                ports << port;
        }
        QStringList portArgs;
        for (int p : ports)
            portArgs << QString::number(p);
        QProcess server;
        server.setWorkingDirectory(dir.path());
        const QStringList script {QStringLiteral("-c"),
            QStringLiteral("import socket, sys, time\n"
                           "held = []\n"
                           "for p in sys.argv[1:]:\n"
                           "    s = socket.socket(); s.bind(('127.0.0.1', int(p))); s.listen(); held.append(s)\n"
                           "print('ready', flush=True)\n"
                           "time.sleep(600)\n")};
        server.start(QStringLiteral("/usr/bin/python3"), script + portArgs);
        server.waitForReadyRead(10000);
        ProcfsListenerTable table;
        const qint64 pid = server.processId();
        int ours = 0;
        for (const ListenerRow &r : table.listeners())
            ours += r.pid == pid;
        std::printf("dev-server scan: %d listeners of our own (ports %d..%d), %d found by the scan\n",
            int(ports.size()), ports.value(0), ports.value(ports.size() - 1), ours);

        const int runs = 30;
        Rows procRows;
        // A table of its own each time: every process's fds walked, as the first scan does.
        const Figures walk = timeIt(runs, [&] {
            ProcfsListenerTable fresh;
            procRows.clear();
            for (const ListenerRow &r : fresh.listeners())
                procRows.insert({r.port, r.pid});
        });
        // The kept table while the sockets stay the same, as every later scan of an open page.
        const Figures raw = timeIt(runs, [&] {
            procRows.clear();
            for (const ListenerRow &r : table.listeners())
                procRows.insert({r.port, r.pid});
        });
        int servers = 0;
        const Figures full = timeIt(runs, [&] {
            servers = int(DevServerMonitor::scan(table, QCoreApplication::applicationPid(), QDir::homePath()).size());
        });
        std::vector<double> ssTimes;
        Rows ss;
        for (int i = 0; i < runs; ++i) {
            double us = 0;
            ss = ssRows(&us);
            ssTimes.push_back(us);
        }
        std::sort(ssTimes.begin(), ssTimes.end());
        const double ssMedian = ssTimes[ssTimes.size() / 2];
        procRows.clear();
        for (const ListenerRow &r : table.listeners())
            procRows.insert({r.port, r.pid});
        std::printf("  /proc rows (port, pid), every process's fds walked: median %.0f us, p99 %.0f us\n", walk.median,
            walk.p99);
        std::printf("  /proc rows (port, pid), sockets unchanged since the last scan: median %.0f us, p99 %.0f us, "
                    "%d rows, %d full walks\n",
            raw.median, raw.p99, int(procRows.size()), table.fullWalks());
        std::printf("  whole scan with the dev-process test: median %.0f us, p99 %.0f us, %d servers\n", full.median,
            full.p99, servers);
        std::printf("  ss -ltnpH (a child process): median %.0f us, %d rows\n", ssMedian, int(ss.size()));
        std::printf(
            "  ratio ss / raw scan: %.1f; ss / whole scan: %.1f\n", ssMedian / raw.median, ssMedian / full.median);
        std::printf("  same (port, pid) set as ss: %s", procRows == ss ? "yes\n" : "NO\n");
        if (procRows != ss) {
            for (const auto &r : procRows - ss)
                std::printf("    only in /proc: %d %lld\n", r.first, r.second);
            for (const auto &r : ss - procRows)
                std::printf("    only in ss: %d %lld\n", r.first, r.second);
        }
        server.kill();
        server.waitForFinished();
    }
    return 0;
}
