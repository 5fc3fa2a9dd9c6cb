#include "agents/usage_aggregation.h"

#include "agents/ai_pricing.h"
#include "core/saturating.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <limits>

double AgentSession::activeSecondsAt(const QDateTime &tick) const
{
    if (state != State::running || !computedAt.isValid())
        return activeSeconds;
    const double idleThen
        = std::clamp(double(lastActivity.msecsTo(computedAt)) / 1000.0, 0.0, UsageAggregation::kGapCapSeconds);
    const double idleNow
        = std::clamp(double(lastActivity.msecsTo(tick)) / 1000.0, 0.0, UsageAggregation::kGapCapSeconds);
    return activeSeconds + std::max(0.0, idleNow - idleThen);
}

namespace UsageAggregation {
namespace {

QDateTime floorToHour(qint64 ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    const QDateTime floored(t.date(), QTime(t.time().hour(), 0));
    return floored.isValid() ? floored : t;
}

int stateRank(AgentSession::State s)
{
    return int(s);
}

std::vector<AIPricing> ratesByModel(const AILogSnapshot &snapshot)
{
    std::vector<AIPricing> rates;
    rates.reserve(size_t(snapshot.models.size()));
    for (const QString &m : snapshot.models)
        rates.push_back(AIPricing::rates(m));
    return rates;
}

double priced(const std::vector<AIPricing> &rates, const AIUsageEvent &e)
{
    static const AIPricing fallback = AIPricing::rates(QString());
    const AIPricing &r = e.model < rates.size() ? rates[e.model] : fallback;
    return r.cost(e.input, e.output, e.cacheRead, e.cacheWrite);
}

struct SessionSums
{
    qint64 tokens = 0;
    double cost = 0;
    qint64 first = 0;
    qint64 last = 0;
    qint64 count = 0;
    double active = 0;
};

struct Row
{
    qint64 ts;
    qint64 tokens;
    double cost;
    quint32 session;
    AgentTool tool;
};

// Stable sort by time. Thirty days of milliseconds fit in 32 bits, so two 16-bit counting passes
// order hundreds of thousands of records in a few milliseconds; a wider range falls back.
void sortByTime(std::vector<Row> &rows)
{
    if (rows.size() < 2)
        return;
    const auto [lo, hi]
        = std::minmax_element(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.ts < b.ts; });
    const qint64 base = lo->ts;
    if (hi->ts - base > qint64(0xFFFFFFFF)) {
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.ts < b.ts; });
        return;
    }
    // Scratch kept per thread: on some machines faulting in fresh pages costs more than sorting.
    thread_local std::vector<Row> tmp;
    thread_local std::vector<quint32> counts(65536);
    tmp.resize(rows.size());
    for (int shift : {0, 16}) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const Row &r : rows)
            ++counts[(quint64(r.ts - base) >> shift) & 0xFFFF];
        quint32 sum = 0;
        for (quint32 &c : counts) {
            const quint32 n = c;
            c = sum;
            sum += n;
        }
        for (const Row &r : rows)
            tmp[counts[(quint64(r.ts - base) >> shift) & 0xFFFF]++] = r;
        rows.swap(tmp);
    }
}

} // namespace

QString projectName(const QString &cwd, AgentTool tool)
{
    if (cwd.isEmpty())
        return AgentTools::displayName(tool);
    const QString last = QFileInfo(cwd).fileName();
    return last.isEmpty() ? cwd : last;
}

double cost(const AILogSnapshot &snapshot, const AIUsageEvent &event)
{
    return AIPricing::cost(snapshot.model(event), event.input, event.output, event.cacheRead, event.cacheWrite);
}

QList<AIBlockUsage> blocks(const std::vector<TimedUsage> &sorted)
{
    QList<AIBlockUsage> out;
    std::optional<AIBlockUsage> open;
    qint64 openStart = 0, openLast = 0;
    const qint64 window = kWindowSeconds * 1000;
    for (const TimedUsage &r : sorted) {
        if (open && r.timestampMs < openStart + window && r.timestampMs - openLast < window) {
            open->tokens = Saturating::add(open->tokens, r.tokens);
            open->cost += r.cost;
            openLast = r.timestampMs;
            continue;
        }
        if (open) {
            open->lastActivity = QDateTime::fromMSecsSinceEpoch(openLast);
            out.append(*open);
        }
        open = AIBlockUsage();
        open->start = floorToHour(r.timestampMs);
        openStart = open->start.toMSecsSinceEpoch();
        open->tokens = r.tokens;
        open->cost = r.cost;
        openLast = r.timestampMs;
    }
    if (open) {
        open->lastActivity = QDateTime::fromMSecsSinceEpoch(openLast);
        out.append(*open);
    }
    return out;
}

AIUsageFigures compute(
    const AILogSnapshot &snapshot, const QSet<AgentTool> &alive, qint64 budgetSetting, const QDateTime &now)
{
    AIUsageFigures fig;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDate today = now.toLocalTime().date();
    std::array<qint64, 8> bounds {};
    std::array<QDateTime, 7> dayStarts;
    for (int i = 0; i < 8; ++i) {
        const QDateTime start = today.addDays(i - 6).startOfDay();
        bounds[size_t(i)] = start.toMSecsSinceEpoch();
        if (i < 7)
            dayStarts[size_t(i)] = start;
    }
    const qint64 startOfToday = bounds[6];
    std::array<qint64, 7> dayTokens {};
    std::array<double, 7> dayCost {};

    const auto rates = ratesByModel(snapshot);
    const size_t n = snapshot.eventCount();
    thread_local std::vector<Row> rows;
    rows.clear();
    rows.reserve(n);
    std::vector<char> todaySession(size_t(snapshot.paths.size()) + 1, 0);
    snapshot.forEachEvent([&](const AIUsageEvent &e) {
        const double c = priced(rates, e);
        const qint64 t = e.tokens();
        rows.push_back({e.timestampMs, t, c, e.session, e.tool});
        if (e.timestampMs >= bounds[0] && e.timestampMs < bounds[7]) {
            const size_t day
                = size_t(std::upper_bound(bounds.begin(), bounds.end(), e.timestampMs) - bounds.begin() - 1);
            dayTokens[day] = Saturating::add(dayTokens[day], t);
            dayCost[day] += c;
        }
        if (e.timestampMs >= startOfToday) {
            fig.today.input = Saturating::add(fig.today.input, e.input);
            fig.today.output = Saturating::add(fig.today.output, e.output);
            fig.today.cacheRead = Saturating::add(fig.today.cacheRead, e.cacheRead);
            fig.today.cacheWrite = Saturating::add(fig.today.cacheWrite, e.cacheWrite);
            fig.today.cost += c;
            fig.today.messages += 1;
            const size_t slot = std::min<size_t>(e.session, todaySession.size() - 1);
            if (!todaySession[slot]) {
                todaySession[slot] = 1;
                fig.today.sessions += 1;
            }
        }
    });
    for (size_t i = 0; i < 7; ++i)
        fig.last7Days.append({dayStarts[i], dayTokens[i], dayCost[i]});

    sortByTime(rows);

    thread_local std::vector<TimedUsage> windowRecords;
    windowRecords.clear();
    windowRecords.reserve(rows.size());
    std::vector<SessionSums> sums(size_t(snapshot.paths.size()));
    for (const Row &r : rows) {
        if (r.tool != AgentTool::gemini)
            windowRecords.push_back({r.ts, r.tokens, r.cost});
        if (r.session >= sums.size())
            continue;
        SessionSums &s = sums[r.session];
        if (s.count > 0)
            s.active += std::clamp(double(r.ts - s.last) / 1000.0, 0.0, kGapCapSeconds);
        else
            s.first = s.last = r.ts;
        s.tokens = Saturating::add(s.tokens, r.tokens);
        s.cost += r.cost;
        s.count += 1;
        s.first = std::min(s.first, r.ts);
        s.last = std::max(s.last, r.ts);
    }

    const QList<AIBlockUsage> windows = blocks(windowRecords);
    qint64 budget = budgetSetting;
    if (budget < 1) {
        qint64 largest = 0;
        for (const auto &w : windows)
            largest = std::max(largest, w.tokens);
        budget = largest > kBudgetFloor ? largest : kBudgetFloor;
    }
    if (!windows.isEmpty()) {
        AIBlockUsage current = windows.last();
        const qint64 startMs = current.start.toMSecsSinceEpoch();
        const qint64 lastMs = current.lastActivity.toMSecsSinceEpoch();
        if (nowMs < startMs + kWindowSeconds * 1000 || nowMs - lastMs < kWindowSeconds * 1000) {
            const double minutes = std::max(1.0, double(nowMs - startMs) / 60000.0);
            current.burnTokensPerMinute = double(current.tokens) / minutes;
            // A double beyond the 64-bit range has no integer value: stop at the limit.
            current.projectedTokens = std::min(current.burnTokensPerMinute * 300.0, 9.2e18) >= 9.2e18
                ? std::numeric_limits<qint64>::max()
                : qint64(current.burnTokensPerMinute * 300.0);
            current.budget = budget;
            fig.block = current;
        }
    }

    QHash<QString, quint32> indexOf;
    for (quint32 i = 0; i < sums.size(); ++i)
        if (sums[i].count > 0)
            indexOf.insert(snapshot.paths.at(int(i)), i);

    constexpr qint64 distantPast = std::numeric_limits<qint64>::min();
    QList<AgentSession> listed;
    for (auto it = snapshot.sessions.cbegin(); it != snapshot.sessions.cend(); ++it) {
        const AISessionMeta &meta = it.value();
        const auto idx = indexOf.constFind(it.key());
        const SessionSums *S = idx == indexOf.cend() ? nullptr : &sums[*idx];
        qint64 last
            = std::max({S ? S->last : distantPast, meta.lastTimestampMs.value_or(distantPast), meta.fileModifiedMs});
        if (!(last >= startOfToday || nowMs - last < kGraceSeconds * 1000))
            continue;
        AgentSession s;
        s.id = it.key();
        s.tool = meta.tool;
        s.lastActivity = QDateTime::fromMSecsSinceEpoch(last);
        s.startedAt = QDateTime::fromMSecsSinceEpoch(S ? S->first : meta.firstTimestampMs.value_or(last));
        const qint64 idleMs = nowMs - last;
        const bool isAlive = alive.contains(meta.tool);
        s.state = isAlive && idleMs < kRunningSeconds * 1000 ? AgentSession::State::running
            : isAlive && idleMs < kWaitingSeconds * 1000     ? AgentSession::State::waiting
                                                             : AgentSession::State::done;
        QString top;
        qint64 topCount = std::numeric_limits<qint64>::min();
        for (auto m = meta.modelCounts.cbegin(); m != meta.modelCounts.cend(); ++m)
            if (m.value() > topCount) {
                top = m.key();
                topCount = m.value();
            }
        s.modelFamily = AIPricing::family(top);
        s.projectName = projectName(meta.cwd, meta.tool);
        s.title = meta.title ? *meta.title : meta.firstPrompt ? *meta.firstPrompt : s.projectName;
        s.branch = meta.branch;
        s.lastPrompt = meta.lastPrompt;
        s.cwd = meta.cwd;
        s.logPath = meta.filePath;
        s.messages = S ? S->count : meta.messages;
        s.tokens = S ? S->tokens : 0;
        s.cost = S ? S->cost : 0;
        s.activeSeconds = S ? S->active : 0;
        if (s.state == AgentSession::State::running)
            s.activeSeconds += std::min(kGapCapSeconds, std::max(0.0, double(idleMs) / 1000.0));
        s.computedAt = now;
        listed.append(std::move(s));
    }
    std::stable_sort(listed.begin(), listed.end(), [](const AgentSession &a, const AgentSession &b) {
        if (a.state != b.state)
            return stateRank(a.state) < stateRank(b.state);
        return a.lastActivity > b.lastActivity;
    });
    if (listed.size() > kMaxSessions)
        listed.resize(kMaxSessions);
    fig.sessions = std::move(listed);
    return fig;
}

qint64 tokens(const AILogSnapshot &snapshot, const QDateTime &from, const QDateTime &to)
{
    const qint64 a = from.toMSecsSinceEpoch(), b = to.toMSecsSinceEpoch();
    qint64 sum = 0;
    snapshot.forEachEvent([&](const AIUsageEvent &e) {
        if (e.timestampMs >= a && e.timestampMs < b)
            sum = Saturating::add(sum, e.tokens());
    });
    return sum;
}

std::optional<std::pair<QString, qint64>> topProject(
    const AILogSnapshot &snapshot, const QDateTime &from, const QDateTime &to)
{
    const qint64 a = from.toMSecsSinceEpoch(), b = to.toMSecsSinceEpoch();
    QHash<QString, qint64> totals;
    QList<QString> order;
    snapshot.forEachEvent([&](const AIUsageEvent &e) {
        if (e.timestampMs < a || e.timestampMs >= b)
            return;
        const auto meta = snapshot.sessions.constFind(snapshot.sessionId(e));
        if (meta == snapshot.sessions.cend() || meta->cwd.isEmpty())
            return;
        const QString name = QFileInfo(meta->cwd).fileName();
        if (!totals.contains(name))
            order.append(name);
        qint64 &total = totals[name];
        total = Saturating::add(total, e.tokens());
    });
    std::optional<std::pair<QString, qint64>> best;
    for (const QString &name : order)
        if (!best || totals.value(name) > best->second)
            best = std::make_pair(name, totals.value(name));
    return best;
}

} // namespace UsageAggregation
