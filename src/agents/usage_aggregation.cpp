/*
 * Turns a snapshot of agent log records into the figures of the usage page. compute() prices each
 * model once, then passes over the records twice: in chunk order for the daily sums, and in time
 * order for the session sums and the usage windows, which both depend on seeing earlier records
 * first. Those sums then feed the current window with its burn rate and the sorted session list.
 * Token sums saturate instead of overflowing. The working state lives in local objects for one
 * call, and TimeOrder uses up its positions, so one object gives one full walk in time order.
 */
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
    // Only a running session goes on counting; without a valid moment of computing there is
    // nothing to count from.
    if (state != State::running || !computedAt.isValid())
        return activeSeconds;
    // The idle time that listedSession() already added to activeSeconds, capped in the same way,
    // so it must be taken off again.
    const double idleThen
        = std::clamp(double(lastActivity.msecsTo(computedAt)) / 1000.0, 0.0, UsageAggregation::kGapCapSeconds);
    const double idleNow
        = std::clamp(double(lastActivity.msecsTo(tick)) / 1000.0, 0.0, UsageAggregation::kGapCapSeconds);
    // With the last activity at 0 s, figures computed at 10 s and a tick at 15 s, 5 s are added if
    // the cap is above 15. Once both idle times reach the cap the duration stands still, and a
    // tick before computedAt does not shorten it.
    return activeSeconds + std::max(0.0, idleNow - idleThen);
}

namespace UsageAggregation {
namespace {

QDateTime floorToHour(qint64 ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    // Works in local time: 14:37:20 becomes 14:00. Where a clock change leaves no such local time,
    // the moment itself is used.
    const QDateTime floored(t.date(), QTime(t.time().hour(), 0));
    return floored.isValid() ? floored : t;
}

int stateRank(AgentSession::State s)
{
    // The order in which State declares its values is the order of the list, so rearranging them
    // there rearranges the sessions.
    return int(s);
}

std::vector<AIPricing> ratesByModel(const AILogSnapshot &snapshot)
{
    // Entry i holds the rates of the snapshot's model i, which lets priced() use a record's model
    // index directly instead of looking up a name for each record.
    std::vector<AIPricing> rates;
    rates.reserve(size_t(snapshot.models.size()));
    for (const QString &m : snapshot.models)
        rates.push_back(AIPricing::rates(m));
    return rates;
}

double priced(const std::vector<AIPricing> &rates, const AIUsageEvent &e)
{
    // For a record whose model index is outside the table; looked up once and kept.
    static const AIPricing fallback = AIPricing::rates(QString());
    const AIPricing &r = e.model < rates.size() ? rates[e.model] : fallback;
    return r.cost(e.input, e.output, e.cacheRead, e.cacheWrite);
}

// Times are in milliseconds, active is in seconds. The first and last times mean something only
// when count is above 0.
struct SessionSums
{
    qint64 tokens = 0;
    double cost = 0;
    qint64 first = 0;
    qint64 last = 0;
    qint64 count = 0;
    double active = 0;
};

// The records of a snapshot in ascending time order without a sorted copy of them all: each
// chunk is in order already (a log is written in time order) or walked through a stable sort
// of its indexes, and the chunks are merged one time slice at a time, each slice sorted in a
// small buffer. Ties go by chunk, then by place in the chunk, as a stable sort of all records
// in chunk order would put them.
class TimeOrder
{
public:
    // Keeps a reference to the snapshot's chunks and no copy, so the snapshot must outlive this
    // object.
    explicit TimeOrder(const AILogSnapshot &snapshot)
        : m_chunks(snapshot.chunks)
        , m_order(m_chunks.size())
        , m_pos(m_chunks.size(), 0)
    {
        size_t n = 0;
        qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
        for (quint32 c = 0; c < m_chunks.size(); ++c) {
            const AIUsageRecords &r = *m_chunks[c];
            if (r.empty())
                continue;
            bool sorted = true;
            // Equal times count as ordered. A chunk in order leaves its m_order entry empty, and
            // the other methods take an empty entry to mean just that.
            for (size_t i = 1; i < r.size() && sorted; ++i)
                sorted = r.timestampAt(i - 1) <= r.timestampAt(i);
            if (!sorted) {
                auto &order = m_order[c];
                order.resize(r.size());
                for (quint32 i = 0; i < order.size(); ++i)
                    order[i] = i;
                std::stable_sort(order.begin(), order.end(),
                    [&r](quint32 a, quint32 b) { return r.timestampAt(a) < r.timestampAt(b); });
            }
            n += r.size();
            // Read after any index was built, so places 0 and size - 1 are the earliest and the
            // latest record even in an unordered chunk.
            first = std::min(first, timeAt(c, 0));
            last = std::max(last, timeAt(c, quint32(r.size() - 1)));
        }
        // About kSliceRecords records a slice when they are spread evenly.
        if (n > 0) {
            // Subtracted as doubles, because the difference of two extreme 64-bit times could
            // overflow.
            const double span = double(last) - double(first) + 1;
            // With 163840 records over 3600000 ms a slice is 3600000 * 16384 / 163840 = 360000 ms,
            // so about ten slices. The lower limit of 1 makes each slice advance, and the upper
            // one still fits in 64 bits.
            m_slice = qint64(std::clamp(span * double(kSliceRecords) / double(n), 1.0, 9.0e18));
        }
    }

    // The records at or after a moment, in chunk order (not time order).
    template <typename F> void forEachSince(qint64 from, F &&f) const
    {
        for (quint32 c = 0; c < m_chunks.size(); ++c) {
            const AIUsageRecords &r = *m_chunks[c];
            size_t lo = 0;
            // A chunk in time order is searched by halves for its first record at or after the
            // moment: for times 10, 20, 30, 40 and from 25, lo ends at 2. An unordered chunk
            // starts at 0 and has every record tested.
            if (m_order[c].empty()) {
                size_t hi = r.size();
                while (lo < hi) {
                    const size_t mid = lo + (hi - lo) / 2;
                    if (r.timestampAt(mid) < from)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
            }
            for (size_t i = lo; i < r.size(); ++i)
                if (const AIUsageEvent e = r.at(i); e.timestampMs >= from)
                    f(e);
        }
    }

    // Every record, once, in time order.
    template <typename F> void forEach(F &&f)
    {
        // Declared outside the loop so that their memory is reused from slice to slice.
        std::vector<Item> buffer, scratch;
        for (;;) {
            // Each slice starts at the earliest record not yet given out, so long empty stretches
            // cost no rounds and every round takes at least one record.
            qint64 from = std::numeric_limits<qint64>::max();
            bool any = false;
            for (quint32 c = 0; c < m_chunks.size(); ++c)
                if (m_pos[c] < m_chunks[c]->size()) {
                    from = std::min(from, timeAt(c, m_pos[c]));
                    any = true;
                }
            if (!any)
                return;
            // Near the top of the range the sum would overflow, so the slice then ends at the
            // maximum.
            const qint64 to = from > std::numeric_limits<qint64>::max() - m_slice ? std::numeric_limits<qint64>::max()
                                                                                  : from + m_slice;
            buffer.clear();
            for (quint32 c = 0; c < m_chunks.size(); ++c)
                for (quint32 &p = m_pos[c]; p < m_chunks[c]->size(); ++p) {
                    // p refers to the entry in m_pos, so the position reached is where the next
                    // slice goes on. Stopping at the first later record is enough because places
                    // follow time order.
                    const qint64 ts = timeAt(c, p);
                    // When the slice ends at the maximum, a record at exactly that time is still
                    // taken; otherwise it would stay pending and the outer loop would not end.
                    if (ts >= to && to != std::numeric_limits<qint64>::max())
                        break;
                    buffer.push_back({ts, c, p});
                }
            sortByTime(buffer, scratch, from);
            for (const Item &item : buffer)
                f(m_chunks[item.chunk]->at(indexAt(item.chunk, item.pos)));
        }
    }

private:
    static constexpr size_t kSliceRecords = 16384;
    struct Item
    {
        qint64 ts;
        quint32 chunk;
        quint32 pos;
    };

    // A stable sort by time: items come in chunk order, so ties keep chunk and place. Counting
    // passes of 11 bits over the time from the slice's start; a wider slice falls back.
    static void sortByTime(std::vector<Item> &items, std::vector<Item> &scratch, qint64 from)
    {
        qint64 widest = 0;
        for (const Item &i : items)
            widest = std::max(widest, i.ts - from);
        // Three passes of 11 bits cover 33 bits, which is what this limit spells out: about 99
        // days in milliseconds.
        if (widest > qint64(0x1FFFFFFFF)) {
            std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.ts < b.ts; });
            return;
        }
        scratch.resize(items.size());
        std::array<quint32, 2048> counts;
        // Stops when no higher bits are left: a widest offset of 5000 gives 2 after a shift of 11
        // and 0 after 22, so two passes do.
        for (int shift = 0; shift < 33 && (widest >> shift) > 0; shift += 11) {
            counts.fill(0);
            for (const Item &i : items)
                ++counts[(quint64(i.ts - from) >> shift) & 0x7FF];
            // Turns the counts into each bucket's first place: 2, 0, 3 becomes 0, 2, 2.
            quint32 sum = 0;
            for (quint32 &c : counts) {
                const quint32 n = c;
                c = sum;
                sum += n;
            }
            // Items are placed in the order they are read, so those with equal bits keep the order
            // of the pass before; the later passes rely on it.
            for (const Item &i : items)
                scratch[counts[(quint64(i.ts - from) >> shift) & 0x7FF]++] = i;
            // Leaves the latest result in items after each pass, however many there are.
            items.swap(scratch);
        }
    }
    size_t indexAt(quint32 chunk, quint32 pos) const
    {
        const auto &order = m_order[chunk];
        return order.empty() ? pos : order[pos];
    }
    qint64 timeAt(quint32 chunk, quint32 pos) const { return m_chunks[chunk]->timestampAt(indexAt(chunk, pos)); }

    const std::vector<AIUsageChunk> &m_chunks;
    std::vector<std::vector<quint32>> m_order;
    // For each chunk, the next place that forEach() has still to give out; it is not reset, so a
    // second call finds nothing left.
    std::vector<quint32> m_pos;
    qint64 m_slice = 1;
};

// Builds the 5-hour windows from records given in time order.
class WindowChain
{
public:
    // The window the record closed, if it opened a new one.
    std::optional<AIBlockUsage> add(const TimedUsage &r)
    {
        const qint64 window = kWindowSeconds * 1000;
        // A first record at 14:37 opens a window from 14:00, so with five hours a record at 18:59
        // still joins it and one at 19:00 opens the next.
        if (m_open && r.timestampMs < m_openStart + window && r.timestampMs - m_openLast < window) {
            m_open->tokens = Saturating::add(m_open->tokens, r.tokens);
            m_open->cost += r.cost;
            m_openLast = r.timestampMs;
            return std::nullopt;
        }
        // Taken before m_open is overwritten; empty for the very first record.
        std::optional<AIBlockUsage> closed = finish();
        m_open = AIBlockUsage();
        m_open->start = floorToHour(r.timestampMs);
        m_openStart = m_open->start.toMSecsSinceEpoch();
        m_open->tokens = r.tokens;
        m_open->cost = r.cost;
        m_openLast = r.timestampMs;
        return closed;
    }
    // The window still open, if any.
    std::optional<AIBlockUsage> finish() const
    {
        std::optional<AIBlockUsage> out = m_open;
        // The last activity is kept as a plain number while records are added and becomes a date
        // here, so a returned window has it set.
        if (out)
            out->lastActivity = QDateTime::fromMSecsSinceEpoch(m_openLast);
        return out;
    }

private:
    std::optional<AIBlockUsage> m_open;
    qint64 m_openStart = 0;
    qint64 m_openLast = 0;
};

} // namespace

QString projectName(const QString &cwd, AgentTool tool)
{
    if (cwd.isEmpty())
        return AgentTools::displayName(tool);
    // The last part of the path names the project: /work/app gives app. A path ending in a slash
    // has no last part and is shown whole.
    const QString last = QFileInfo(cwd).fileName();
    return last.isEmpty() ? cwd : last;
}

double cost(const AILogSnapshot &snapshot, const AIUsageEvent &event)
{
    return AIPricing::cost(snapshot.model(event), event.input, event.output, event.cacheRead, event.cacheWrite);
}

bool dependOnRunningTools(const AIUsageFigures &figures, const QDateTime &now)
{
    // A full list may have been cut, and since sessions are sorted by state first, a tool starting
    // or ending can change which ones made it.
    if (figures.sessions.size() >= kMaxSessions)
        return true;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // For a session idle for less than this, listedSession() chooses the state by whether its tool
    // is alive.
    return std::any_of(figures.sessions.cbegin(), figures.sessions.cend(),
        [nowMs](const AgentSession &s) { return nowMs - s.lastActivity.toMSecsSinceEpoch() < kWaitingSeconds * 1000; });
}

QList<AIBlockUsage> blocks(const std::vector<TimedUsage> &sorted)
{
    QList<AIBlockUsage> out;
    // Expects the records in ascending time. A window is appended when a later record closes it,
    // and the last one, which nothing closes, after the loop; no records give an empty list.
    WindowChain chain;
    for (const TimedUsage &r : sorted)
        if (auto closed = chain.add(r))
            out.append(*closed);
    if (auto open = chain.finish())
        out.append(*open);
    return out;
}

namespace {

// Today's figures and the tokens and cost of each of the last seven days; returns the start of today.
qint64 addLastSevenDays(AIUsageFigures &fig, const AILogSnapshot &snapshot, TimeOrder &order,
    const std::vector<AIPricing> &rates, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    std::array<qint64, 8> bounds {};
    std::array<QDateTime, 7> dayStarts;
    for (int i = 0; i < 8; ++i) {
        // Each day's start is asked for separately, because adding 24 hours would be wrong on days
        // when the clocks change. Index 6 is today and index 7 tomorrow, the end of the last day.
        const QDateTime start = today.addDays(i - 6).startOfDay();
        bounds[size_t(i)] = start.toMSecsSinceEpoch();
        if (i < 7)
            dayStarts[size_t(i)] = start;
    }
    const qint64 startOfToday = bounds[6];
    std::array<qint64, 7> dayTokens {};
    std::array<double, 7> dayCost {};

    // One slot more than there are paths: records whose session index is out of range share the
    // last one.
    std::vector<char> todaySession(size_t(snapshot.paths.size()) + 1, 0);
    // Records before the seven days add nothing here: in a chunk in time order they are skipped.
    order.forEachSince(bounds[0], [&](const AIUsageEvent &e) {
        const double c = priced(rates, e);
        const qint64 t = e.tokens();
        if (e.timestampMs >= bounds[0] && e.timestampMs < bounds[7]) {
            // The first bound above the time, less one: a record at exactly bounds[3] finds
            // bounds[4] and so falls on day 3.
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
            // A session counts once, at the first of its records met today.
            if (!todaySession[slot]) {
                todaySession[slot] = 1;
                fig.today.sessions += 1;
            }
        }
    });
    // Days without records are listed too, with zeros, so there are seven entries, oldest first.
    for (size_t i = 0; i < 7; ++i)
        fig.last7Days.append({dayStarts[i], dayTokens[i], dayCost[i]});

    return startOfToday;
}

// Each session's sums, and the usage windows in time order: the largest window's tokens and the last window.
struct WindowsAndSums
{
    std::vector<SessionSums> sums;
    qint64 largest = 0;
    std::optional<AIBlockUsage> last;
};

WindowsAndSums sumSessions(const AILogSnapshot &snapshot, TimeOrder &order, const std::vector<AIPricing> &rates)
{
    std::vector<SessionSums> sums(size_t(snapshot.paths.size()));
    WindowChain chain;
    qint64 largest = 0;
    order.forEach([&](const AIUsageEvent &e) {
        const double c = priced(rates, e);
        const qint64 t = e.tokens();
        // Gemini records stay out of the usage windows but still count in their session's sums
        // below.
        if (e.tool != AgentTool::gemini)
            if (const auto closed = chain.add({e.timestampMs, t, c}))
                largest = std::max(largest, closed->tokens);
        // Such a record has counted towards its window, but there is no session to add it to. This
        // leaves the lambda, not the walk.
        if (e.session >= sums.size())
            return;
        SessionSums &s = sums[e.session];
        // Active time is the sum of the gaps between records, each limited to the cap, so a long
        // pause adds no more than the cap. It must come before s.last moves on; the first record
        // has no gap and sets both times.
        if (s.count > 0)
            s.active += std::clamp(double(e.timestampMs - s.last) / 1000.0, 0.0, kGapCapSeconds);
        else
            s.first = s.last = e.timestampMs;
        s.tokens = Saturating::add(s.tokens, t);
        s.cost += c;
        s.count += 1;
        s.first = std::min(s.first, e.timestampMs);
        s.last = std::max(s.last, e.timestampMs);
    });
    const std::optional<AIBlockUsage> last = chain.finish();
    // The last window was never handed out by add(), so it is compared here.
    if (last)
        largest = std::max(largest, last->tokens);
    return {std::move(sums), largest, last};
}

// The window in progress, when it is still open or was active lately, with its burn rate and budget.
std::optional<AIBlockUsage> currentBlock(
    const std::optional<AIBlockUsage> &last, qint64 largest, qint64 budgetSetting, qint64 nowMs)
{
    qint64 budget = budgetSetting;
    // A setting below 1 stands for no budget of the user's own: the largest window seen is used,
    // but not less than the floor.
    if (budget < 1)
        budget = largest > kBudgetFloor ? largest : kBudgetFloor;
    if (last) {
        AIBlockUsage current = *last;
        const qint64 startMs = current.start.toMSecsSinceEpoch();
        const qint64 lastMs = current.lastActivity.toMSecsSinceEpoch();
        // The second test keeps a window that has run out on show while its last activity is less
        // than a window's length ago.
        if (nowMs < startMs + kWindowSeconds * 1000 || nowMs - lastMs < kWindowSeconds * 1000) {
            // At least one minute, so a window just begun neither divides by zero nor shows an
            // enormous rate. 60000 tokens in 120 minutes are 500 a minute, which projects to
            // 150000 over 300 minutes.
            const double minutes = std::max(1.0, double(nowMs - startMs) / 60000.0);
            current.burnTokensPerMinute = double(current.tokens) / minutes;
            // A double beyond the 64-bit range has no integer value: stop at the limit.
            current.projectedTokens = std::min(current.burnTokensPerMinute * 300.0, 9.2e18) >= 9.2e18
                ? std::numeric_limits<qint64>::max()
                : qint64(current.burnTokensPerMinute * 300.0);
            current.budget = budget;
            return current;
        }
    }

    return std::nullopt;
}

// One listed session from its log's summary and, when its records are in the snapshot, their sums.
AgentSession listedSession(const QString &id, const AISessionMeta &meta, const SessionSums *S, qint64 lastSeen,
    const QSet<AgentTool> &alive, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    AgentSession s;
    s.id = id;
    s.tool = meta.tool;
    s.lastActivity = QDateTime::fromMSecsSinceEpoch(lastSeen);
    // The earliest record if there are any, else the log summary's first time, else the moment
    // last seen.
    s.startedAt = QDateTime::fromMSecsSinceEpoch(S ? S->first : meta.firstTimestampMs.value_or(lastSeen));
    const qint64 idleMs = nowMs - lastSeen;
    // Known for the tool and not for the single session, so one live process lets all recent
    // sessions of that tool count as running or waiting. Without one, even a fresh session is
    // done.
    const bool isAlive = alive.contains(meta.tool);
    s.state = isAlive && idleMs < kRunningSeconds * 1000 ? AgentSession::State::running
        : isAlive && idleMs < kWaitingSeconds * 1000     ? AgentSession::State::waiting
                                                         : AgentSession::State::done;
    QString top;
    // Starts below any count, so the first model wins even with 0; on a tie the one met first
    // stays.
    qint64 topCount = std::numeric_limits<qint64>::min();
    for (auto m = meta.modelCounts.cbegin(); m != meta.modelCounts.cend(); ++m)
        if (m.value() > topCount) {
            top = m.key();
            topCount = m.value();
        }
    s.modelFamily = AIPricing::family(top);
    s.projectName = projectName(meta.cwd, meta.tool);
    // Uses the project's name as the last resort, so that must be set before.
    s.title = meta.title ? *meta.title : meta.firstPrompt ? *meta.firstPrompt : s.projectName;
    s.branch = meta.branch;
    s.lastPrompt = meta.lastPrompt;
    s.cwd = meta.cwd;
    s.logPath = meta.filePath;
    s.messages = S ? S->count : meta.messages;
    s.tokens = S ? S->tokens : 0;
    s.cost = S ? S->cost : 0;
    s.activeSeconds = S ? S->active : 0;
    // Adds the idle time since the last record, up to the cap. activeSecondsAt() takes off the
    // same amount, counted to computedAt, so the two must be changed together.
    if (s.state == AgentSession::State::running)
        s.activeSeconds += std::min(kGapCapSeconds, std::max(0.0, double(idleMs) / 1000.0));
    s.computedAt = now;
    return s;
}

// The sessions seen today or lately, the running and waiting ones first, at most kMaxSessions.
QList<AgentSession> listSessions(const AILogSnapshot &snapshot, const std::vector<SessionSums> &sums,
    const QSet<AgentTool> &alive, qint64 startOfToday, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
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
        // The latest of three signs of life; a missing one counts as the distant past and so
        // cannot win.
        qint64 lastSeen
            = std::max({S ? S->last : distantPast, meta.lastTimestampMs.value_or(distantPast), meta.fileModifiedMs});
        // The grace time keeps a session from vanishing at midnight: one last seen shortly before
        // stays listed although it is not from today.
        if (!(lastSeen >= startOfToday || nowMs - lastSeen < kGraceSeconds * 1000))
            continue;
        listed.append(listedSession(it.key(), meta, S, lastSeen, alive, now));
    }
    std::stable_sort(listed.begin(), listed.end(), [](const AgentSession &a, const AgentSession &b) {
        if (a.state != b.state)
            return stateRank(a.state) < stateRank(b.state);
        return a.lastActivity > b.lastActivity;
    });
    // Cut after sorting, so what drops out comes from the end: the last state present, and within
    // it the longest idle.
    if (listed.size() > kMaxSessions)
        listed.resize(kMaxSessions);
    return listed;
}

} // namespace

AIUsageFigures compute(
    const AILogSnapshot &snapshot, const QSet<AgentTool> &alive, qint64 budgetSetting, const QDateTime &now)
{
    AIUsageFigures fig;
    const auto rates = ratesByModel(snapshot);
    TimeOrder order(snapshot);
    // This pass does not move the positions that sumSessions() uses up afterwards, so both can
    // share one TimeOrder.
    const qint64 startOfToday = addLastSevenDays(fig, snapshot, order, rates, now);
    WindowsAndSums windows = sumSessions(snapshot, order, rates);
    fig.block = currentBlock(windows.last, windows.largest, budgetSetting, now.toMSecsSinceEpoch());
    fig.sessions = listSessions(snapshot, windows.sums, alive, startOfToday, now);
    return fig;
}

qint64 tokens(const AILogSnapshot &snapshot, const QDateTime &from, const QDateTime &to)
{
    const qint64 a = from.toMSecsSinceEpoch(), b = to.toMSecsSinceEpoch();
    qint64 sum = 0;
    snapshot.forEachEvent([&](const AIUsageEvent &e) {
        // The start is included and the end is not, so ranges that meet do not count a record
        // twice.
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
    // Names in the order they first appear, because a QHash has no dependable order to settle ties
    // by.
    QList<QString> order;
    snapshot.forEachEvent([&](const AIUsageEvent &e) {
        if (e.timestampMs < a || e.timestampMs >= b)
            return;
        const auto meta = snapshot.sessions.constFind(snapshot.sessionId(e));
        if (meta == snapshot.sessions.cend() || meta->cwd.isEmpty())
            return;
        // Grouped by the folder's name alone: folders of the same name in different places are
        // added together.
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
