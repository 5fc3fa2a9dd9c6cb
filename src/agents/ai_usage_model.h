#pragma once

#include "agents/usage_aggregation.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AreaWorker;
class ClaudeCodeLog;
class FileSource;
class Clock;
class ClockTimer;
class LiveActivityCenter;
class ProcessTable;

// The one model behind everything shown about coding-agent usage: scans the logs and polls the
// running agents on its worker, aggregates there too (so the GUI thread never walks the
// records), publishes the figures and drives the agent live activity with its flashes.
class AIUsageModel : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        Clock &clock;
        LiveActivityCenter &center;
        AppSettings &settings;
        ProcessTable &processes;
        // Where the agents' logs are read.
        FileSource &logFiles;
        // Root of the agents' log folders; nothing = from the environment.
        std::optional<QString> logRoot;
        // Receives the seven running day totals after every recompute.
        std::function<void(const QList<AIDayTotals> &)> recordDayTotals;
    };

    AIUsageModel(Dependencies deps, QObject *parent = nullptr);
    ~AIUsageModel() override;

    [[nodiscard]] const AITotals &today() const { return m_figures.today; }
    [[nodiscard]] const QList<AIDayTotals> &last7Days() const { return m_figures.last7Days; }
    [[nodiscard]] const std::optional<AIBlockUsage> &block() const { return m_figures.block; }
    [[nodiscard]] const QList<AgentSession> &sessions() const { return m_figures.sessions; }
    [[nodiscard]] const AIUsageFigures &figures() const { return m_figures; }
    // The clock the figures are timed by, for what shows them.
    [[nodiscard]] Clock &clock() const { return m_deps.clock; }
    [[nodiscard]] std::optional<QDateTime> lastScan() const { return m_lastScan; }
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    [[nodiscard]] QSet<AgentTool> aliveTools() const { return m_alive; }

    // Set by the AI page while it is on screen: scans every 5 s instead of every 20 s.
    [[nodiscard]] bool isActive() const { return m_isActive; }
    void setActive(bool active) { m_isActive = active; } // read by the tick on the worker

    // Start-up: one scan with a poll and the timer (once).
    virtual void start();
    // Scans the logs and aggregates with the running agents last polled.
    virtual void rescan();
    // Polls the running agents; re-aggregates only when they changed.
    virtual void pollProcesses();
    virtual void scheduleTimers();

    // Recap queries over the latest snapshot.
    [[nodiscard]] qint64 tokens(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] virtual std::optional<std::pair<QString, qint64>> topProject(
        const QDateTime &from, const QDateTime &to) const;

    // Tests: waits until every scan, poll and aggregation started so far has been published.
    void waitForIdle();
    [[nodiscard]] int scanTimerIntervalMs() const;

signals:
    void changed();
    void lastScanChanged();
    void scanningChanged();

protected:
    [[nodiscard]] const Dependencies &dependencies() const { return m_deps; }
    // Shows figures that no scan made, as scanned at `at`.
    void showFigures(const AIUsageFigures &figures, const QDateTime &at);

private:
    struct ScanResult
    {
        AILogSnapshotPtr snapshot;
        QSet<AgentTool> alive;
        AIUsageFigures figures;
    };
    void scan(bool poll);
    // The worker's side of a scan: poll (with a table), read the logs, aggregate.
    static ScanResult runScan(
        ClaudeCodeLog &log, ProcessTable *table, QSet<AgentTool> &polled, qint64 budget, const QDateTime &now);
    // Takes a scan's result on the GUI thread; `requested` when scan() started it.
    void scanFinished(ScanResult result, const QDateTime &now, bool requested);
    void tick();
    // Runs on the worker: polls the agents and tells the GUI thread only of a change.
    void pollOnWorker();
    void recompute();
    void publish(const AIUsageFigures &figures, const QDateTime &now);
    void publishLiveActivity(const QDateTime &now);

    Dependencies m_deps;
    AIUsageFigures m_figures;
    std::optional<QDateTime> m_lastScan;
    bool m_isScanning = false;
    bool m_started = false;
    std::atomic<bool> m_isActive = false;
    std::atomic<qint64> m_budget = 0; // the setting, for the tick's scans on the worker
    ClockTimer *m_tickTimer = nullptr;
    int m_ticks = 0; // counted where the tick fires (the worker)
    AILogSnapshotPtr m_snapshot;
    QSet<AgentTool> m_alive;
    // The agents the last poll found, read and written on the worker only.
    std::shared_ptr<QSet<AgentTool>> m_polled = std::make_shared<QSet<AgentTool>>();
    // What the worker last handed the GUI thread, kept on the worker: a timed scan that finds
    // the same again wakes nobody.
    struct Told
    {
        AILogSnapshotPtr snapshot;
        QSet<AgentTool> alive;
        AIUsageFigures figures;
    };
    std::shared_ptr<std::optional<Told>> m_told = std::make_shared<std::optional<Told>>();
    QSet<QString> m_previouslyLive;
    std::optional<QDateTime> m_flashedBlockStart;
    bool m_flashed80 = false;
    bool m_flashed100 = false;
    bool m_aggregating = false;
    bool m_recomputeAgain = false;
    int m_inFlight = 0;
    std::unique_ptr<ClaudeCodeLog> m_log; // used on the worker only
    std::unique_ptr<AreaWorker> m_worker; // declared last: stops before the log goes
};
