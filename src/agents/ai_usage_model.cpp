#include "agents/ai_usage_model.h"

#include "agents/agent_processes.h"
#include "agents/claude_code_log.h"
#include "agents/usage_recorder.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/clock/clock.h"
#include "platform/procfs/process_table.h"
#include "platform/worker/area_worker.h"
#include "platform/worker/thread_handoff.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {
// One tick every 5 s, on the worker, polls the agents; a scan rides on every tick while the AI
// page shows and on every fourth one otherwise (20 s), so both share one wake-up.
constexpr qint64 kTickMs = 5000;
constexpr int kIdleScanEvery = 4;

// The same records and sessions: nothing was read or dropped in between. Judged by sharing,
// so a doubt counts as a change.
bool sameSnapshot(const AILogSnapshotPtr &a, const AILogSnapshotPtr &b)
{
    if (a == b)
        return true;
    if (!a || !b || a->chunks.size() != b->chunks.size())
        return false;
    for (size_t i = 0; i < a->chunks.size(); ++i)
        if (a->chunks[i] != b->chunks[i])
            return false;
    return a->paths.isSharedWith(b->paths) && a->models.isSharedWith(b->models)
        && a->sessions.isSharedWith(b->sessions);
}

// The same figures as far as anyone can tell: when a session was computed matters only while it
// runs (its active time grows on from then).
bool sameFigures(const AIUsageFigures &a, const AIUsageFigures &b)
{
    if (!(a.today == b.today && a.last7Days == b.last7Days && a.block == b.block)
        || a.sessions.size() != b.sessions.size())
        return false;
    for (qsizetype i = 0; i < a.sessions.size(); ++i) {
        const AgentSession &x = a.sessions[i];
        const AgentSession &y = b.sessions[i];
        if (x.state == AgentSession::State::running || y.state == AgentSession::State::running) {
            if (!(x == y))
                return false;
            continue;
        }
        AgentSession z = y;
        z.computedAt = x.computedAt;
        if (!(x == z))
            return false;
    }
    return true;
}
} // namespace

AIUsageModel::AIUsageModel(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    ClaudeCodeLog::Options options;
    options.root = m_deps.logRoot;
    Clock *clock = &m_deps.clock;
    m_log = std::make_unique<ClaudeCodeLog>(
        m_deps.logFiles, [clock] { return clock->now().toMSecsSinceEpoch(); }, options);
    m_worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.aiusage"));
    m_budget = m_deps.settings.aiBlockTokenBudget();
    connect(&m_deps.settings, &AppSettings::settingChanged, this,
        [this] { m_budget = m_deps.settings.aiBlockTokenBudget(); });
}

AIUsageModel::~AIUsageModel()
{
    if (m_tickTimer) {
        // The tick's timer belongs to the worker's thread: it goes there, before the thread ends.
        m_worker->post([timer = m_tickTimer] { delete timer; });
        m_worker->drain();
    }
    m_worker.reset(); // finishes a running job before the log it uses goes away
}

void AIUsageModel::start()
{
    if (m_started)
        return;
    m_started = true;
    scan(true);
    scheduleTimers();
}

void AIUsageModel::rescan()
{
    scan(false);
}

void AIUsageModel::scan(bool poll)
{
    if (m_isScanning) {
        // At most one scan at a time; an extra request is dropped (its poll is not).
        if (poll)
            pollProcesses();
        return;
    }
    m_isScanning = true;
    emit scanningChanged();
    ++m_inFlight;
    ClaudeCodeLog *log = m_log.get();
    ProcessTable *table = poll ? &m_deps.processes : nullptr;
    const std::shared_ptr<QSet<AgentTool>> polled = m_polled;
    const auto told = m_told;
    const QDateTime now = m_deps.clock.now();
    const qint64 budget = m_deps.settings.aiBlockTokenBudget();
    // Scan and aggregation in one job: one wake-up of the worker and one of the GUI thread.
    m_worker->run<ScanResult>(
        [log, table, polled, told, now, budget] {
            ScanResult r = runScan(*log, table, *polled, budget, now);
            *told = Told {r.snapshot, r.alive, r.figures};
            return r;
        },
        this, [this, now](ScanResult r) { scanFinished(std::move(r), now, true); });
}

AIUsageModel::ScanResult AIUsageModel::runScan(
    ClaudeCodeLog &log, ProcessTable *table, QSet<AgentTool> &polled, qint64 budget, const QDateTime &now)
{
    ScanResult r;
    r.snapshot = log.scan();
    r.figures = UsageAggregation::compute(*r.snapshot, polled, budget, now);
    // The process table is walked only when what it says could show: a session active lately.
    if (table && UsageAggregation::dependOnRunningTools(r.figures, now)) {
        QSet<AgentTool> alive = AgentProcesses::aliveTools(*table);
        if (alive != polled) {
            polled = std::move(alive);
            r.figures = UsageAggregation::compute(*r.snapshot, polled, budget, now);
        }
    }
    r.alive = polled;
    return r;
}

void AIUsageModel::scanFinished(ScanResult r, const QDateTime &now, bool requested)
{
    if (requested) {
        --m_inFlight;
        m_isScanning = false;
    }
    m_snapshot = std::move(r.snapshot);
    m_alive = std::move(r.alive);
    m_lastScan = m_snapshot->scannedAt;
    DebugLog::write([this] {
        return QStringLiteral("aiusage: scan holds %1 sessions, %2 records")
            .arg(m_snapshot->sessions.size())
            .arg(qulonglong(m_snapshot->eventCount()));
    });
    if (requested)
        emit scanningChanged();
    emit lastScanChanged();
    if (m_aggregating) {
        // An aggregation of the older snapshot is on its way: follow it with this one.
        m_recomputeAgain = true;
        return;
    }
    publish(r.figures, now);
}

void AIUsageModel::pollProcesses()
{
    m_worker->post([this] { pollOnWorker(); });
}

void AIUsageModel::pollOnWorker()
{
    // With no session active within the waiting time the running tools change no figure: the
    // walk waits for a scan that reads new activity (which polls itself).
    if (*m_told && !UsageAggregation::dependOnRunningTools((*m_told)->figures, m_deps.clock.now()))
        return;
    QSet<AgentTool> alive = AgentProcesses::aliveTools(m_deps.processes);
    // The usual pass finds what the last one found and tells the GUI thread nothing.
    if (alive == *m_polled)
        return;
    *m_polled = alive;
    if (*m_told)
        (*m_told)->alive = alive;
    ThreadHandoff::invoke(this, [this, alive = std::move(alive)]() mutable {
        if (alive == m_alive)
            return;
        m_alive = std::move(alive);
        recompute();
    });
}

void AIUsageModel::scheduleTimers()
{
    if (!m_tickTimer) {
        // The tick lives on the worker: a poll that finds nothing new wakes that thread only.
        m_tickTimer = m_deps.clock.createTimer(nullptr);
        m_tickTimer->setSingleShot(false);
        connect(
            m_tickTimer, &ClockTimer::timeout, m_tickTimer, [this] { tick(); }, Qt::DirectConnection);
        m_tickTimer->start(kTickMs);
        m_tickTimer->moveToThread(m_worker->thread());
    }
}

void AIUsageModel::tick()
{
    // Runs where the timer fires: on the worker, or on a test's thread with a manual clock.
    ++m_ticks;
    std::function<void()> job;
    if (m_isActive || m_ticks % kIdleScanEvery == 0) {
        // The scan runs right here on the worker; the GUI thread hears only its result.
        const QDateTime now = m_deps.clock.now();
        const qint64 budget = m_budget;
        job = [this, now, budget] {
            ScanResult r = runScan(*m_log, &m_deps.processes, *m_polled, budget, now);
            // Nothing new read, nobody started or ended, the same figures: the GUI thread holds
            // all of it already.
            std::optional<Told> &told = *m_told;
            if (told && sameSnapshot(told->snapshot, r.snapshot) && told->alive == r.alive
                && sameFigures(told->figures, r.figures))
                return;
            told = Told {r.snapshot, r.alive, r.figures};
            ThreadHandoff::invoke(
                this, [this, now, r = std::move(r)]() mutable { scanFinished(std::move(r), now, false); });
        };
    } else {
        job = [this] { pollOnWorker(); };
    }
    if (QThread::currentThread() == m_worker->thread())
        job();
    else
        m_worker->post(std::move(job));
}

int AIUsageModel::scanTimerIntervalMs() const
{
    if (!m_tickTimer || !m_tickTimer->isActive())
        return 0;
    return int(m_isActive ? kTickMs : kTickMs * kIdleScanEvery);
}

void AIUsageModel::recompute()
{
    if (!m_snapshot)
        return;
    if (m_aggregating) {
        m_recomputeAgain = true;
        return;
    }
    m_aggregating = true;
    ++m_inFlight;
    const QDateTime now = m_deps.clock.now();
    const AILogSnapshotPtr snapshot = m_snapshot;
    const QSet<AgentTool> alive = m_alive;
    const qint64 budget = m_deps.settings.aiBlockTokenBudget();
    const auto told = m_told;
    m_worker->run<AIUsageFigures>(
        [snapshot, alive, budget, now, told] {
            AIUsageFigures figures = UsageAggregation::compute(*snapshot, alive, budget, now);
            *told = Told {snapshot, alive, figures};
            return figures;
        },
        this,
        [this, now](AIUsageFigures figures) {
            --m_inFlight;
            m_aggregating = false;
            publish(figures, now);
            if (m_recomputeAgain) {
                m_recomputeAgain = false;
                recompute();
            }
        });
}

void AIUsageModel::publish(const AIUsageFigures &figures, const QDateTime &now)
{
    const bool differs = !(figures == m_figures);
    m_figures = figures;
    if (differs)
        emit changed();
    if (m_deps.recordDayTotals)
        m_deps.recordDayTotals(m_figures.last7Days);
    publishLiveActivity(now);
}

void AIUsageModel::publishLiveActivity(const QDateTime &now)
{
    Q_UNUSED(now);
    using Source = LiveActivityCenter::Source;
    LiveActivityCenter &center = m_deps.center;

    QList<const AgentSession *> live;
    QSet<QString> liveIds;
    for (const AgentSession &s : m_figures.sessions)
        if (s.state != AgentSession::State::done) {
            live.append(&s);
            liveIds.insert(s.id);
        }
    const auto &block = m_figures.block;
    const qint64 windowTokens = block ? block->tokens : 0;
    const double progress = block && block->budget >= 1 ? double(block->tokens) / double(block->budget) : 0.0;
    const double capped = std::min(progress, 1.5);
    auto activityFor = [&](const AgentSession &s, bool active) {
        // Gemini usage is outside the 5-hour window: its own tokens, no progress.
        if (s.tool == AgentTool::gemini)
            return Activity::Ai {s.projectName, s.tokens, 0.0, active};
        return Activity::Ai {s.projectName, windowTokens, capped, active};
    };

    if (!m_deps.settings.aiLiveActivity()) {
        center.setEntry(Source::ai, std::nullopt);
        center.recompute();
        m_previouslyLive = liveIds;
        return;
    }
    if (live.isEmpty())
        center.setEntry(Source::ai, std::nullopt);
    else
        center.setEntry(
            Source::ai, LiveActivity(activityFor(*live.first(), live.first()->state == AgentSession::State::running)));
    center.recompute();

    for (const QString &id : std::as_const(m_previouslyLive)) {
        if (liveIds.contains(id))
            continue;
        for (const AgentSession &s : m_figures.sessions)
            if (s.id == id) {
                center.flash(LiveActivity(activityFor(s, false)), 4);
                break;
            }
    }
    m_previouslyLive = liveIds;

    if (!block)
        return;
    if (m_flashedBlockStart != block->start) {
        m_flashedBlockStart = block->start;
        m_flashed80 = false;
        m_flashed100 = false;
    }
    if (block->budget < 1)
        return;
    if (progress >= 1.0 && !m_flashed100) {
        m_flashed100 = true;
        m_flashed80 = true;
        center.flash(LiveActivity(Activity::Ai {QStringLiteral("Window limit"), windowTokens, 1.0, false}), 6);
    } else if (progress >= 0.8 && !m_flashed80) {
        m_flashed80 = true;
        center.flash(LiveActivity(Activity::Ai {QStringLiteral("80% of window"), windowTokens, capped, false}), 5);
    }
}

void AIUsageModel::showFigures(const AIUsageFigures &figures, const QDateTime &at)
{
    m_figures = figures;
    m_lastScan = at;
    emit changed();
    emit lastScanChanged();
}

qint64 AIUsageModel::tokens(const QDateTime &from, const QDateTime &to) const
{
    return m_snapshot ? UsageAggregation::tokens(*m_snapshot, from, to) : 0;
}

std::optional<std::pair<QString, qint64>> AIUsageModel::topProject(const QDateTime &from, const QDateTime &to) const
{
    if (!m_snapshot)
        return std::nullopt;
    return UsageAggregation::topProject(*m_snapshot, from, to);
}

void AIUsageModel::waitForIdle()
{
    // A poll counts for nothing in flight: it answers only when something changed, so the
    // worker is drained at least once.
    int guard = 0;
    do {
        m_worker->drain();
        QCoreApplication::processEvents();
    } while (++guard < 1000 && m_inFlight > 0);
}
