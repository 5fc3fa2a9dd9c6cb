#pragma once

#include "tools/dev_server.h"
#include "tools/viewer_timer.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class AreaWorker;
class Clock;
class ClockTimer;
class ListenerTable;
class ProcessSignaller;

// Finds the user's local development servers (listening processes that pass the dev-process
// test, one per port, by port), rescans every 3 s while a view shows them, and stops one on
// request: terminate, then kill if the very same process still holds the port 3 s later.
// Scans and the checks of a stop run on the "devservers" worker; the GUI thread never waits.
class DevServerMonitor final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kIntervalMs = 3000;
    static constexpr qint64 kRefreshAfterStopMs = 600;
    static constexpr qint64 kForceAfterMs = 3000;

    struct Dependencies
    {
        ListenerTable &listeners;
        ProcessSignaller &signaller;
        Clock &clock;
        qint64 ownPid = 0;
        QString home;
    };
    explicit DevServerMonitor(Dependencies deps, QObject *parent = nullptr);
    ~DevServerMonitor() override;

    [[nodiscard]] const QList<DevServer> &servers() const { return m_servers; }
    // Ports whose stop is under way.
    [[nodiscard]] const QSet<int> &stopping() const { return m_stopping; }
    [[nodiscard]] std::optional<QDateTime> lastScan() const { return m_lastScan; }
    [[nodiscard]] const QString &home() const { return m_deps.home; }

    // A viewer comes on screen (true) or leaves (false); scanning runs only while one watches.
    void setActive(bool active);
    [[nodiscard]] int watchers() const { return m_viewers.watchers(); }
    [[nodiscard]] bool isPolling() const { return m_viewers.isRunning(); }

    // One scan now.
    void refresh();
    // Asks the server's process to quit; nothing for a container, for ourselves or for a process
    // whose start time is unknown (its pid alone may name another process by now).
    void stop(const DevServer &server);
    // Scans, then stops the first server on port, or logs that nothing listens there; done runs
    // once that is over (the terminate sent and its line written).
    void stopPort(int port, std::function<void()> done = {});
    // The start-up hook's port: the value when it is a decimal integer, else none (and no hook).
    [[nodiscard]] static std::optional<int> hookPort(const std::optional<QString> &value);

    // The whole discovery, on the calling thread.
    [[nodiscard]] static QList<DevServer> scan(ListenerTable &listeners, qint64 ownPid, const QString &home);

    // Tests: waits until every job posted so far has run and its answer has been handled.
    void waitForIdle();

signals:
    void serversChanged();
    void stoppingChanged();

private:
    void publish(QList<DevServer> servers);
    void after(qint64 ms, std::function<void()> action);

    Dependencies m_deps;
    QList<DevServer> m_servers;
    QSet<int> m_stopping;
    std::optional<QDateTime> m_lastScan;
    ViewerTimer m_viewers;
    std::unique_ptr<AreaWorker> m_worker;
};
