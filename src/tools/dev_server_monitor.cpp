#include "tools/dev_server_monitor.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/procfs/listening_sockets.h"
#include "platform/procfs/process_signaller.h"
#include "platform/worker/area_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <algorithm>
#include <csignal>

DevServerMonitor::DevServerMonitor(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_viewers(
          m_deps.clock, kIntervalMs, this, [this] { refresh(); }, [this] { refresh(); })
    , m_worker(std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.devservers")))
{ }

DevServerMonitor::~DevServerMonitor()
{
    m_worker.reset(); // a running scan finishes before the tables it reads go
}

void DevServerMonitor::setActive(bool active)
{
    m_viewers.setActive(active);
}

void DevServerMonitor::refresh()
{
    ListenerTable *listeners = &m_deps.listeners;
    const qint64 own = m_deps.ownPid;
    const QString home = m_deps.home;
    m_worker->run<QList<DevServer>>([listeners, own, home] { return scan(*listeners, own, home); }, this,
        [this](QList<DevServer> servers) { publish(std::move(servers)); });
}

void DevServerMonitor::publish(QList<DevServer> servers)
{
    m_lastScan = m_deps.clock.now();
    const bool changed = servers != m_servers;
    // Start times are not part of what is shown, but a stop needs the fresh ones: a pid that
    // changed hands looks the same otherwise.
    m_servers = std::move(servers);
    if (changed)
        emit serversChanged();
}

void DevServerMonitor::stop(const DevServer &server)
{
    if (DevServerRules::isContainer(server.kind) || server.pid == m_deps.ownPid || server.startTime == 0)
        return;
    const int port = server.port;
    m_stopping.insert(port);
    emit stoppingChanged();

    // The handle pins the listed process from the first check to the last: a signal never
    // reaches a newcomer that got its pid. Used on the worker only.
    auto handle = std::make_shared<std::unique_ptr<ProcessHandle>>();
    ProcessSignaller *signaller = &m_deps.signaller;
    m_worker->post([handle, signaller, server] {
        *handle = signaller->open(server.pid, server.startTime);
        if (!*handle || !(*handle)->signal(SIGTERM)) {
            handle->reset();
            DebugLog::write([&] {
                return QStringLiteral("devservers: %1 (%2) on :%3 is gone, not signalled")
                    .arg(server.process)
                    .arg(server.pid)
                    .arg(server.port);
            });
            return;
        }
        DebugLog::write([&] {
            return QStringLiteral("devservers: asked %1 (%2) on :%3 to stop")
                .arg(server.process)
                .arg(server.pid)
                .arg(server.port);
        });
    });

    after(kRefreshAfterStopMs, [this] { refresh(); });
    ListenerTable *listeners = &m_deps.listeners;
    const qint64 own = m_deps.ownPid;
    const QString home = m_deps.home;
    after(kForceAfterMs, [=, this] {
        m_worker->run<bool>(
            [handle, listeners, own, home, server] {
                if (!*handle)
                    return false;
                const QList<DevServer> now = scan(*listeners, own, home);
                const bool still = std::any_of(now.cbegin(), now.cend(), [&](const DevServer &s) {
                    return s.port == server.port && s.pid == server.pid && s.startTime == server.startTime;
                });
                if (still && (*handle)->signal(SIGKILL)) {
                    DebugLog::write(QStringLiteral("devservers: forced %1 to stop").arg(server.pid));
                    return true;
                }
                return false;
            },
            this,
            [this, port](bool) {
                m_stopping.remove(port);
                emit stoppingChanged();
                refresh();
            });
    });
}

void DevServerMonitor::stopPort(int port, std::function<void()> done)
{
    // The scan reads other processes' files, which can stall: it runs on the worker rather than
    // on the GUI thread, and done tells when it is over.
    ListenerTable *listeners = &m_deps.listeners;
    const qint64 own = m_deps.ownPid;
    const QString home = m_deps.home;
    m_worker->run<QList<DevServer>>([listeners, own, home] { return scan(*listeners, own, home); }, this,
        [this, port, done = std::move(done)](QList<DevServer> servers) {
            const auto found
                = std::find_if(servers.cbegin(), servers.cend(), [port](const DevServer &s) { return s.port == port; });
            if (found == servers.cend()) {
                DebugLog::write(QStringLiteral("devservers: nothing on :%1").arg(port));
                if (done)
                    done();
                return;
            }
            stop(*found);
            // Jobs run in order: this one's answer comes once the terminate was sent and said.
            if (done)
                m_worker->run<bool>([] { return true; }, this, [done](bool) { done(); });
        });
}

std::optional<int> DevServerMonitor::hookPort(const std::optional<QString> &value)
{
    bool ok = false;
    const int port = value.value_or(QString()).toInt(&ok);
    return ok ? std::optional<int>(port) : std::nullopt;
}

void DevServerMonitor::after(qint64 ms, std::function<void()> action)
{
    ClockTimer *timer = m_deps.clock.createTimer(this);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, this, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start(ms);
}

QList<DevServer> DevServerMonitor::scan(ListenerTable &listeners, qint64 ownPid, const QString &home)
{
    QList<DevServer> out;
    QSet<int> taken;
    QHash<qint64, std::optional<ListenerProcess>> seen;
    // Rows come sorted by port, then pid.
    for (const ListenerRow &row : listeners.listeners()) {
        if (row.pid == ownPid || taken.contains(row.port))
            continue;
        auto it = seen.find(row.pid);
        if (it == seen.end())
            it = seen.insert(row.pid, listeners.process(row.pid));
        if (!*it)
            continue; // ended since the sockets were listed
        const ListenerProcess &p = **it;
        const QString args = p.arguments.isEmpty() ? p.command : p.arguments;
        const std::optional<QString> kind = DevServerRules::detectKind(args, p.executable);
        if (!DevServerRules::isDevProcess(p.command, args, p.executable, kind, row.port, home))
            continue; // a later row on this port may still be listed
        taken.insert(row.port);
        out.append(DevServer {row.port, qint32(row.pid), p.command, p.cwd, kind, p.startTime});
    }
    return out;
}

void DevServerMonitor::waitForIdle()
{
    // A delivered answer may post more work (a refresh after a stop check): repeat until quiet.
    for (int i = 0; i < 4; ++i) {
        m_worker->drain();
        QCoreApplication::processEvents();
    }
}
