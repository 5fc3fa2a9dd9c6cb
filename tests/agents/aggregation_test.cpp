/*
 * Checks the figures that UsageAggregation derives from a log snapshot: day totals, seven day
 * columns, five-hour windows, session rows and period queries. Most tests assemble a snapshot by
 * hand with SnapshotBuilder and pass it to compute together with an explicit "now", so results do
 * not depend on when the tests run. The last two write real log files under a fresh folder, read
 * them through ClaudeCodeLog with an injected clock and aggregate what the reader found. Expected
 * values are worked out by hand or summed separately from the generator's records.
 */
#include "agent_corpus.h"
#include "agents/ai_pricing.h"
#include "agents/claude_code_log.h"
#include "agents/usage_aggregation.h"
#include "platform/files/file_source.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The day that every test treats as today. The seven columns reach back to 24 February, so the
// date arithmetic also crosses a month end.
const QDate kToday(2026, 3, 2);

// A moment in local time, the same basis on which days are split. A negative dayOffset goes back
// from kToday: at(23, 59, 59, -1) is the last second of yesterday.
QDateTime at(int hour, int minute, int second = 0, int dayOffset = 0)
{
    return QDateTime(kToday.addDays(dayOffset), QTime(hour, minute, second));
}

// Builds a snapshot by hand: records and session descriptions.
class SnapshotBuilder
{
public:
    // Adds one event and, where needed, its session, path and model. Events refer to sessions and
    // models by index into the snapshot's lists, so the indexes must come from indexOf on those
    // same lists.
    SnapshotBuilder &record(const QString &session, const QDateTime &when, qint64 input,
        const QString &model = QStringLiteral("claude-sonnet-4-5"), AgentTool tool = AgentTool::claudeCode)
    {
        AIUsageEvent e;
        e.timestampMs = when.toMSecsSinceEpoch();
        e.input = input;
        e.session = quint32(indexOf(m_snap.paths, session));
        e.model = quint16(indexOf(m_snap.models, model));
        e.tool = tool;
        m_events.push_back(e);
        // A session already described keeps its meta here. Calling meta again would reset its tool
        // to the one of this record.
        if (!m_snap.sessions.contains(session))
            meta(session, tool);
        m_snap.sessions[session].modelCounts[model] += 1;
        return *this;
    }
    // Creates the session or returns the existing one for the caller to fill in. Each call sets
    // the tool again, so a later call for a session that is not Claude Code must pass the tool
    // once more.
    AISessionMeta &meta(const QString &session, AgentTool tool = AgentTool::claudeCode)
    {
        // Registers the path even when the session never gets a record, as with sessions that hold
        // only prompts.
        indexOf(m_snap.paths, session);
        AISessionMeta &m = m_snap.sessions[session];
        m.sessionId = session;
        m.filePath = session;
        m.tool = tool;
        return m;
    }
    // Works on a copy, so the builder stays usable and can build again for a second "now". All
    // events go into one chunk, in the order they were added; without records the chunk is empty.
    AILogSnapshot build()
    {
        AILogSnapshot s = m_snap;
        s.chunks.push_back(std::make_shared<const AIUsageRecords>(m_events));
        return s;
    }

private:
    // Finds the value or appends it. The lists only grow, so an index already stored in an event
    // stays valid.
    static int indexOf(QList<QString> &list, const QString &value)
    {
        int i = int(list.indexOf(value));
        if (i < 0) {
            list.append(value);
            i = int(list.size()) - 1;
        }
        return i;
    }
    AILogSnapshot m_snap;
    std::vector<AIUsageEvent> m_events;
};

// Puts the usual defaults in place: no tool process is running, and a budget of 0 means that none
// is set, so the aggregation picks one.
AIUsageFigures compute(const AILogSnapshot &s, const QDateTime &now, QSet<AgentTool> alive = {}, qint64 budget = 0)
{
    return UsageAggregation::compute(s, alive, budget, now);
}

} // namespace

// Pins the edges of the day split: midnight belongs to the new day, one second earlier to the old
// one, and seven days back falls just before the first of the seven columns.
TEST(UsageAggregationDays, TodayAndSevenDayColumnsSplitAtLocalMidnight)
{
    SnapshotBuilder b;
    b.record(QStringLiteral("/s1"), at(0, 0), 100); // exactly midnight: today
    b.record(QStringLiteral("/s1"), at(23, 59, 59, -1), 10); // yesterday
    b.record(QStringLiteral("/s2"), at(9, 0), 1000, QStringLiteral("gemini-2.5-flash"), AgentTool::gemini);
    b.record(QStringLiteral("/s1"), at(12, 0, 0, -7), 5); // outside the seven days
    const auto f = compute(b.build(), at(10, 0));
    // 100 from midnight plus 1000 from Gemini. Day totals include all tools, unlike the windows.
    EXPECT_EQ(f.today.input, 1100);
    EXPECT_EQ(f.today.messages, 2);
    EXPECT_EQ(f.today.sessions, 2);
    ASSERT_EQ(f.last7Days.size(), 7);
    EXPECT_EQ(f.last7Days.first().date, kToday.addDays(-6).startOfDay());
    EXPECT_EQ(f.last7Days.last().date, kToday.startOfDay());
    EXPECT_EQ(f.last7Days.last().tokens, 1100);
    // The columns run from oldest to newest, so index 5 is yesterday and index 6 is today.
    EXPECT_EQ(f.last7Days[5].tokens, 10);
    qint64 week = 0;
    for (const auto &d : f.last7Days)
        week += d.tokens;
    // 1100 + 10; the 5 tokens from seven days ago must not be in the sum.
    EXPECT_EQ(week, 1110);

    // Without records there are still seven columns, so a chart keeps its width, but there is no
    // window at all.
    const auto empty = compute(SnapshotBuilder().build(), at(10, 0));
    EXPECT_EQ(empty.today, AITotals());
    EXPECT_EQ(empty.last7Days.size(), 7);
    EXPECT_FALSE(empty.block.has_value());
}

// A window starts at the full hour of its first record and lasts five hours. 14:37 opens 14:00 to
// 19:00; 18:59 still falls inside, while 19:00 is already past the end and opens the next one.
TEST(UsageAggregationWindows, WindowsStartOnTheHourAndStayCurrentByTheRule)
{
    SnapshotBuilder b;
    b.record(QStringLiteral("/s"), at(14, 37), 100);
    b.record(QStringLiteral("/s"), at(18, 59), 200);
    b.record(QStringLiteral("/s"), at(19, 0), 400);
    b.record(QStringLiteral("/g"), at(19, 10), 5000, QStringLiteral("gemini-2.5-pro"), AgentTool::gemini);
    const auto snap = b.build();
    std::vector<UsageAggregation::TimedUsage> sorted;
    // The windows are built from a plain list of usage, so Gemini records have to be left out
    // before the call. The third value is the cost, which does not matter here.
    snap.forEachEvent([&](const AIUsageEvent &e) {
        if (e.tool != AgentTool::gemini)
            sorted.push_back({e.timestampMs, e.tokens(), 0});
    });
    const auto windows = UsageAggregation::blocks(sorted);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0].start, at(14, 0));
    EXPECT_EQ(windows[0].tokens, 300);
    EXPECT_EQ(windows[1].start, at(19, 0));
    EXPECT_EQ(windows[1].tokens, 400); // Gemini usage never enters a window

    // Current while before start + 5 h, or less than 5 h after its last record.
    SnapshotBuilder late;
    late.record(QStringLiteral("/s"), at(10, 5), 100);
    late.record(QStringLiteral("/s"), at(14, 30), 100);
    // The window runs from 10:00 to 15:00. At 16:00 it is over by the clock, but its last record
    // is only 90 minutes old, so it is still current.
    EXPECT_TRUE(compute(late.build(), at(16, 0)).block.has_value());
    // Exactly five hours after the 14:30 record; the limit itself no longer counts as current.
    EXPECT_FALSE(compute(late.build(), at(19, 30)).block.has_value());
}

// Covers where the budget comes from, then the burn rate and the projection to the end of the
// window.
TEST(UsageAggregationWindows, BudgetBurnAndProjection)
{
    struct Case
    {
        qint64 setting;
        QList<qint64> windowTokens;
        qint64 budget;
    };
    // A setting above 0 is taken as it is, even if a window used less. With 0 the largest window
    // counts, here 2,500,000, but small usage of 400,000 still gives 1,000,000.
    const Case cases[]
        = {{0, {400000, 2500000}, 2500000}, {0, {400000}, 1000000}, {3000000, {400000, 2500000}, 3000000}};
    for (const auto &c : cases) {
        SnapshotBuilder b;
        // Records six hours apart, at 1:10 and 7:10, each open a window of their own.
        for (int i = 0; i < c.windowTokens.size(); ++i)
            b.record(QStringLiteral("/s"), at(1 + 6 * i, 10), c.windowTokens[i]);
        // Twenty minutes after the last record, so the last window is the current one.
        const auto f = compute(b.build(), at(1 + 6 * int(c.windowTokens.size() - 1), 30), {}, c.setting);
        ASSERT_TRUE(f.block.has_value());
        EXPECT_EQ(f.block->budget, c.budget);
    }
    SnapshotBuilder fast;
    fast.record(QStringLiteral("/s"), at(9, 0), 600000);
    auto f = compute(fast.build(), at(9, 0, 30));
    // Only half a minute has passed, yet the rate is 600,000 and not 1,200,000: elapsed time
    // counts as at least one minute, which keeps a fresh window from showing a wild rate.
    EXPECT_DOUBLE_EQ(f.block->burnTokensPerMinute, 600000);
    // 600,000 per minute over the 300 minutes of a window.
    EXPECT_EQ(f.block->projectedTokens, 180000000);
    SnapshotBuilder steady;
    steady.record(QStringLiteral("/s"), at(9, 10), 900000);
    f = compute(steady.build(), at(10, 30));
    // Time runs from the window's start at 9:00, not from the first record at 9:10: 900,000 / 90
    // minutes = 10,000. Over 300 minutes that makes the 3,000,000 below.
    EXPECT_DOUBLE_EQ(f.block->burnTokensPerMinute, 10000);
    EXPECT_EQ(f.block->projectedTokens, 3000000);
}

// The state depends on the idle time and on whether the tool's process is alive. Without a process
// a session is done, even after 5 seconds; with one, 25 s is running, 45 s waiting and 30 minutes
// done.
TEST(UsageAggregationSessions, StatesFromRunningToolsAndIdleTime)
{
    struct Case
    {
        int idleSeconds;
        bool alive;
        AgentSession::State state;
    };
    const Case cases[] = {{25, true, AgentSession::State::running}, {45, true, AgentSession::State::waiting},
        {1800, true, AgentSession::State::done}, {5, false, AgentSession::State::done}};
    for (const auto &c : cases) {
        SnapshotBuilder b;
        b.record(QStringLiteral("/s"), at(9, 0), 10);
        // The file time equals the record's time, so idleSeconds is the idle time by either
        // measure.
        b.meta(QStringLiteral("/s")).fileModifiedMs = at(9, 0).toMSecsSinceEpoch();
        QSet<AgentTool> alive;
        if (c.alive)
            alive.insert(AgentTool::claudeCode);
        const auto f = compute(b.build(), at(9, 0).addSecs(c.idleSeconds), alive);
        ASSERT_EQ(f.sessions.size(), 1);
        EXPECT_EQ(f.sessions.first().state, c.state) << c.idleSeconds;
    }
}

// Active time is the sum of the gaps between records plus the idle time since the last one, with
// each part capped at 600 s.
TEST(UsageAggregationSessions, ActiveTimeCapsGapsAndCountsIdleOnce)
{
    SnapshotBuilder b;
    b.record(QStringLiteral("/s"), at(8, 0), 1);
    b.record(QStringLiteral("/s"), at(8, 5), 1); // +300 s
    b.record(QStringLiteral("/s"), at(10, 5), 1); // a 2 h gap adds 600 s
    b.meta(QStringLiteral("/s")).fileModifiedMs = at(10, 5).toMSecsSinceEpoch();
    const QDateTime now = at(10, 5, 20);
    const auto f = compute(b.build(), now, {AgentTool::claudeCode});
    const AgentSession &s = f.sessions.first();
    EXPECT_EQ(s.state, AgentSession::State::running);
    // 300 + 600 + 20: the first gap, the capped two-hour gap and the idle seconds up to now.
    EXPECT_DOUBLE_EQ(s.activeSeconds, 920);
    // Ten seconds later the row shows ten more, not twenty; idle stays capped at 600 s.
    EXPECT_DOUBLE_EQ(s.activeSecondsAt(now.addSecs(10)), 930);
    // The gaps give 900 s. The hour of idle time adds its cap of 600 s in place of the 20 s
    // already counted, not on top of it.
    EXPECT_DOUBLE_EQ(s.activeSecondsAt(now.addSecs(3600)), 900 + 600);
    // For a moment before "now" the value stays where it was and does not run backwards.
    EXPECT_DOUBLE_EQ(s.activeSecondsAt(now.addSecs(-100)), 920);
    EXPECT_EQ(s.startedAt, at(8, 0));
    EXPECT_EQ(s.messages, 3);
}

// Logs hold their records in write order, which is not always time order, and a snapshot may
// come in any number of pieces: the figures must be those of one list sorted by time.
TEST(UsageAggregationOrder, PiecesAndWriteOrderDoNotChangeTheFigures)
{
    // The session is an index into names, and also the session index of the event.
    struct Rec
    {
        int session;
        QDateTime when;
        qint64 input;
    };
    const QString names[] = {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/g")};
    // In time order, with ties between sessions at 1:10 and 6:00. The layouts below refer to these
    // rows by position, so adding or moving a row means updating them too.
    const std::vector<Rec> sorted = {
        {0, at(1, 10), 300000},
        {1, at(1, 10), 2000}, // same moment in another session
        {0, at(1, 50), 7000},
        {2, at(2, 0), 90000}, // Gemini: in its session, never in a window
        {1, at(5, 59), 400},
        {0, at(6, 0), 120000}, // five hours after the window's start: a new window
        {1, at(6, 0), 10},
        {0, at(6, 20), 250000},
        {2, at(9, 45), 260000}, // priced at the long-context rates
        {1, at(9, 50), 30},
    };
    // Builds a snapshot with one chunk per piece, each holding the listed rows in the given order.
    // All three sessions are described up front, so the layouts differ in nothing but the order
    // and grouping of events.
    auto snapshot = [&](const std::vector<std::vector<int>> &pieces) {
        AILogSnapshot s;
        for (const QString &n : names) {
            s.paths.append(n);
            AISessionMeta &m = s.sessions[n];
            m.sessionId = m.filePath = n;
            m.tool = n == names[2] ? AgentTool::gemini : AgentTool::claudeCode;
        }
        s.models = {QStringLiteral("claude-opus-4-6"), QStringLiteral("gemini-2.5-pro")};
        for (const auto &piece : pieces) {
            std::vector<AIUsageEvent> events;
            for (int i : piece) {
                AIUsageEvent e;
                e.session = quint32(sorted[size_t(i)].session);
                e.timestampMs = sorted[size_t(i)].when.toMSecsSinceEpoch();
                e.input = sorted[size_t(i)].input;
                e.output = 100;
                e.tool = e.session == 2 ? AgentTool::gemini : AgentTool::claudeCode;
                // Must match the order of s.models: 0 is the Claude model, 1 the Gemini one.
                e.model = e.session == 2 ? 1 : 0;
                events.push_back(e);
            }
            s.chunks.push_back(std::make_shared<const AIUsageRecords>(events));
        }
        return s;
    };
    // Costs are summed in another order, so they may differ in the last bits only.
    auto withoutCosts = [](AIUsageFigures f) {
        f.today.cost = 0;
        for (auto &d : f.last7Days)
            d.cost = 0;
        if (f.block)
            f.block->cost = 0;
        for (auto &s : f.sessions)
            s.cost = 0;
        return f;
    };
    const QDateTime now = at(10, 0);
    // The reference result: one piece, already in time order.
    const auto expected = compute(snapshot({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}), now, {AgentTool::claudeCode});
    ASSERT_TRUE(expected.block.has_value());
    EXPECT_EQ(expected.block->start, at(6, 0));
    // Rows 5, 6, 7 and 9 with 100 output tokens each. Row 8 lies in the same hours but is Gemini,
    // so its 260,000 stay out.
    EXPECT_EQ(expected.block->tokens, 120000 + 10 + 250000 + 30 + 4 * 100);
    // No budget is set and the larger window holds 370,440 tokens, so the minimum of 1,000,000
    // applies.
    EXPECT_EQ(expected.block->budget, 1000000);
    ASSERT_EQ(expected.sessions.size(), 3);

    // Every layout must contain each row from 0 to 9 exactly once, otherwise the totals would
    // differ for a reason other than order. The last one also has an empty piece.
    const std::vector<std::vector<std::vector<int>>> layouts = {
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}}, // one piece, backwards
        {{5, 0, 7, 2}, {9, 4, 1, 6}, {8, 3}}, // one piece per session, out of order
        {{8, 3}, {6}, {7, 5}, {1, 4, 9}, {}, {2, 0}}, // sessions split over pieces
    };
    for (const auto &layout : layouts) {
        const auto f = compute(snapshot(layout), now, {AgentTool::claudeCode});
        // Compares everything but the costs exactly, including the order of the sessions.
        EXPECT_EQ(withoutCosts(f), withoutCosts(expected));
        ASSERT_TRUE(f.block.has_value());
        EXPECT_NEAR(f.block->cost, expected.block->cost, 1e-9);
        EXPECT_NEAR(f.today.cost, expected.today.cost, 1e-9);
        for (qsizetype i = 0; i < f.sessions.size(); ++i)
            EXPECT_NEAR(f.sessions[i].cost, expected.sessions[i].cost, 1e-9);
    }
}

// Covers which sessions are listed, what a row shows when details are missing, how rows are sorted
// and how many are kept.
TEST(UsageAggregationSessions, ListingGraceTitlesOrderAndCap)
{
    SnapshotBuilder b;
    // Yesterday's session 100 s before midnight is still listed 10 s after midnight, not later.
    b.record(QStringLiteral("/old"), at(23, 58, 20, -1), 5);
    b.meta(QStringLiteral("/old")).fileModifiedMs = at(23, 58, 20, -1).toMSecsSinceEpoch();
    // Only prompts so far: listed with the meta's count and no tokens.
    AISessionMeta &prompts = b.meta(QStringLiteral("/home/u/src/shop/x.jsonl"));
    prompts.cwd = QStringLiteral("/home/u/src/shop");
    prompts.firstPrompt = QStringLiteral("Add a cart");
    prompts.messages = 4;
    prompts.firstTimestampMs = at(0, 0, 5).toMSecsSinceEpoch();
    prompts.lastTimestampMs = at(0, 0, 5).toMSecsSinceEpoch();
    // No records, folder or prompt: the modification time alone gets it listed, and project, title
    // and model family fall back to general names.
    AISessionMeta &codex = b.meta(QStringLiteral("/c.jsonl"), AgentTool::codex);
    codex.fileModifiedMs = at(0, 0, 1).toMSecsSinceEpoch();
    auto f = compute(b.build(), at(0, 0, 10));
    // Sorted by latest activity: the prompts at 0:00:05, the Codex file at 0:00:01, then
    // yesterday's session.
    ASSERT_EQ(f.sessions.size(), 3);
    EXPECT_EQ(f.sessions[0].title, QStringLiteral("Add a cart"));
    EXPECT_EQ(f.sessions[0].projectName, QStringLiteral("shop"));
    EXPECT_EQ(f.sessions[0].messages, 4);
    EXPECT_EQ(f.sessions[0].tokens, 0);
    EXPECT_EQ(f.sessions[0].startedAt, at(0, 0, 5));
    EXPECT_EQ(f.sessions[1].projectName, QStringLiteral("Codex"));
    EXPECT_EQ(f.sessions[1].title, QStringLiteral("Codex"));
    EXPECT_EQ(f.sessions[1].modelFamily, QStringLiteral("Model"));
    EXPECT_EQ(f.sessions[2].id, QStringLiteral("/old"));
    // Yesterday's session has now been idle for 400 s instead of 110 s and drops out; the two with
    // activity today stay.
    f = compute(b.build(), at(0, 5));
    EXPECT_EQ(f.sessions.size(), 2);

    // Sixty sessions: running first, then by latest activity; fifty kept.
    SnapshotBuilder many;
    for (int i = 0; i < 60; ++i) {
        const QString id = QStringLiteral("/m%1").arg(i);
        const AgentTool tool = i == 7 ? AgentTool::codex : AgentTool::claudeCode;
        // Ten seconds apart, so /m59 is the newest at 9:09:50 and /m7 dates from 9:01:10.
        many.record(id, at(9, 0).addSecs(i * 10), 1, QStringLiteral("claude-opus-4-6"), tool);
        many.meta(id, tool).fileModifiedMs = at(9, 0).addSecs(i * 10).toMSecsSinceEpoch();
    }
    f = compute(many.build(), at(9, 10), {AgentTool::codex});
    ASSERT_EQ(f.sessions.size(), 50);
    // By activity alone /m7 would be in place 53 and be cut. It comes first because its tool is
    // the one alive, which also shows that sorting happens before the cap.
    EXPECT_EQ(f.sessions[0].id, QStringLiteral("/m7"));
    EXPECT_EQ(f.sessions[0].state, AgentSession::State::waiting);
    EXPECT_EQ(f.sessions[1].id, QStringLiteral("/m59"));
    EXPECT_EQ(f.sessions[1].modelFamily, QStringLiteral("Opus"));
    // Starts at 2 because the first row is placed by its state, not by its activity.
    for (int i = 2; i < 50; ++i)
        EXPECT_GE(f.sessions[i - 1].lastActivity, f.sessions[i].lastActivity);
}

// Periods include their start and exclude their end.
TEST(UsageAggregationQueries, TokensInAPeriodAndTopProject)
{
    SnapshotBuilder b;
    b.record(QStringLiteral("/a"), at(9, 0), 100);
    b.record(QStringLiteral("/b"), at(10, 0), 300);
    b.record(QStringLiteral("/c"), at(11, 0), 1000);
    b.meta(QStringLiteral("/a")).cwd = QStringLiteral("/w/alpha");
    b.meta(QStringLiteral("/b")).cwd = QStringLiteral("/w/beta");
    const auto snap = b.build();
    // An empty period gives 0 although a record lies exactly on its start.
    EXPECT_EQ(UsageAggregation::tokens(snap, at(9, 0), at(9, 0)), 0);
    // 100 + 300; the record at 11:00 lies on the end and is left out.
    EXPECT_EQ(UsageAggregation::tokens(snap, at(9, 0), at(11, 0)), 400);
    const auto top = UsageAggregation::topProject(snap, at(0, 0), at(23, 0));
    ASSERT_TRUE(top.has_value());
    // Session /c has more tokens but no folder, so it belongs to no project. That is also why the
    // period from 10:30, which holds /c alone, has no top project.
    EXPECT_EQ(top->first, QStringLiteral("beta"));
    EXPECT_EQ(top->second, 300);
    EXPECT_FALSE(UsageAggregation::topProject(snap, at(10, 30), at(12, 0)).has_value());
}

// The generated corpus through reader and aggregation: day totals, per-session figures, costs
// and the windows agree with sums taken straight from the generator's records.
TEST(UsageAggregationCorpus, FiguresMatchTheGeneratorsSums)
{
    const QString root = testenv::freshDir(QStringLiteral("agg"));
    const QDateTime now(kToday, QTime(18, 0));
    AgentCorpus::Options o;
    o.root = root;
    o.now = now;
    o.claudeSessions = 8;
    o.repliesPerSession = 30;
    const auto truth = AgentCorpus::generate(o);
    // The reader gets the same fixed "now" as the generator, so its age limits apply to the dates
    // in the corpus.
    ClaudeCodeLog log(FileSource::system(), [now] { return now.toMSecsSinceEpoch(); }, {.root = root});
    const auto snap = log.scan();
    const auto f = UsageAggregation::compute(*snap, {}, 0, now);

    const qint64 startOfToday = kToday.startOfDay().toMSecsSinceEpoch();
    qint64 todayTokens = 0;
    double todayCost = 0;
    QHash<QString, qint64> sessionTokens;
    QHash<QString, double> sessionCost;
    // Gemini is left out here as well, to match what compute feeds into its windows.
    std::vector<UsageAggregation::TimedUsage> windowRecords;
    for (const auto &r : truth.records) {
        if (r.timestampMs >= startOfToday) {
            todayTokens += r.tokens();
            todayCost += r.cost();
        }
        sessionTokens[r.path] += r.tokens();
        sessionCost[r.path] += r.cost();
        if (r.tool != AgentTool::gemini)
            windowRecords.push_back({r.timestampMs, r.tokens(), r.cost()});
    }
    EXPECT_EQ(f.today.tokens(), todayTokens);
    EXPECT_NEAR(f.today.cost, todayCost, 1e-9);
    for (int d = 0; d < 7; ++d) {
        // Day limits come from the calendar rather than from steps of 24 hours, so a day on which
        // the clocks change would still be cut correctly. d = 0 is six days ago, d = 6 is today.
        const qint64 from = kToday.addDays(d - 6).startOfDay().toMSecsSinceEpoch();
        const qint64 to = kToday.addDays(d - 5).startOfDay().toMSecsSinceEpoch();
        qint64 expected = 0;
        for (const auto &r : truth.records)
            expected += r.timestampMs >= from && r.timestampMs < to ? r.tokens() : 0;
        EXPECT_EQ(f.last7Days[d].tokens, expected) << d;
    }
    for (const AgentSession &s : f.sessions) {
        // Session ids are looked up by log path. An id the generator does not know yields 0 and
        // fails as soon as the row shows tokens.
        EXPECT_EQ(s.tokens, sessionTokens.value(s.id)) << qPrintable(s.id);
        EXPECT_NEAR(s.cost, sessionCost.value(s.id), 1e-9);
        if (s.tool == AgentTool::codex) {
            EXPECT_EQ(s.cost, 0.0);
        }
    }
    // Windows are built by walking forward in time, and the generator's list is not assumed to be
    // sorted.
    std::sort(windowRecords.begin(), windowRecords.end(),
        [](const auto &a, const auto &b) { return a.timestampMs < b.timestampMs; });
    const auto windows = UsageAggregation::blocks(windowRecords);
    // There is a current window only if the latest usage is recent enough, which depends on the
    // generated times.
    if (f.block) {
        EXPECT_EQ(f.block->tokens, windows.last().tokens);
        EXPECT_EQ(f.block->start, windows.last().start);
        EXPECT_EQ(f.block->start.time().minute(), 0);
    }
    qint64 windowTotal = 0;
    for (const auto &w : windows) {
        windowTotal += w.tokens;
        // 18,000,000 ms are five hours: no record may lie at or past the end of its window.
        EXPECT_LT(w.lastActivity.toMSecsSinceEpoch(), w.start.toMSecsSinceEpoch() + 18000000);
    }
    qint64 nonGemini = 0;
    for (const auto &r : windowRecords)
        nonGemini += r.tokens;
    // Each record lands in exactly one window, so the windows together hold all usage outside
    // Gemini.
    EXPECT_EQ(windowTotal, nonGemini);
}

// Counts near the 64-bit limit from each tool's log: sums stop at the limit, negative counts are 0.
TEST(UsageAggregationLimits, HugeCountsSaturateAndNegativeCountsAreZero)
{
    const QString root = testenv::freshDir(QStringLiteral("agg-limits"));
    const QDateTime now(kToday, QTime(18, 0));
    // The largest signed 64-bit value; adding anything above 0 to it would overflow.
    const QByteArray max = "9223372036854775807";
    auto stamp = [](int minute) {
        return QByteArray("\"timestamp\":\"")
            + AgentCorpus::isoTime(QDateTime(kToday, QTime(17, minute)).toMSecsSinceEpoch()).toLatin1() + "\"";
    };
    // The id goes into both the message id and the request id. It must differ per line, or the
    // reader would drop the line as a repeat.
    auto claude = [&](int minute, const char *id, const QByteArray &input, const QByteArray &output) {
        return "{\"type\":\"assistant\"," + stamp(minute) + ",\"requestId\":\"r" + QByteArray(id)
            + "\",\"message\":{\"id\":\"" + id + "\",\"model\":\"claude-sonnet-4-5\",\"usage\":{\"input_tokens\":"
            + input + ",\"output_tokens\":" + output + "}}}\n";
    };
    const QString big = root + QStringLiteral("/.claude/projects/p/big.jsonl");
    // The first line overflows within one record, input plus output; the second overflows the
    // input sum across records.
    testenv::writeFile(big, claude(1, "a", max, max) + claude(2, "b", "9223372036854775000", "0"));
    const QString negative = root + QStringLiteral("/.claude/projects/p/negative.jsonl");
    // Also covers the smallest 64-bit value, which cannot be negated, and a negative count written
    // as a fraction. Only the output of 10 remains.
    testenv::writeFile(negative, claude(3, "c", "-5", "10") + claude(4, "d", "-9223372036854775808", "-1.0"));
    auto codexTotal = [&](int minute, const QByteArray &input, const QByteArray &output) {
        return "{" + stamp(minute)
            + ",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":{"
              "\"input_tokens\":"
            + input + ",\"cached_input_tokens\":0,\"output_tokens\":" + output + "},\"model\":\"gpt-5-codex\"}}}\n";
    };
    const QString codex = root + QStringLiteral("/.codex/sessions/2026/03/02/rollout-big.jsonl");
    // The second report has a negative input next to an unchanged output at the limit; the session
    // must stay at the limit.
    testenv::writeFile(codex, codexTotal(5, max, max) + codexTotal(6, "-7", max));
    const QString gemini = root + QStringLiteral("/.gemini/tmp/h/chats/session-big.json");
    testenv::writeFile(gemini,
        "{\"messages\":[{\"id\":\"g\"," + stamp(7) + ",\"type\":\"gemini\",\"tokens\":{\"input\":5,\"cached\":-3,"
            + "\"output\":" + max + ",\"thoughts\":" + max + "}}]}");

    ClaudeCodeLog log(FileSource::system(), [now] { return now.toMSecsSinceEpoch(); }, {.root = root});
    const auto snap = log.scan();
    const auto f = UsageAggregation::compute(*snap, {}, 0, now);
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();

    EXPECT_EQ(f.today.input, kMax);
    EXPECT_EQ(f.today.output, kMax);
    // Input and output are each at the limit already, so adding them up must stop there too.
    EXPECT_EQ(f.today.tokens(), kMax);
    EXPECT_EQ(f.last7Days.last().tokens, kMax);
    EXPECT_EQ(UsageAggregation::tokens(*snap, now.addDays(-1), now), kMax);
    ASSERT_TRUE(f.block.has_value());
    EXPECT_EQ(f.block->tokens, kMax);
    // The window began at 17:00 and now is 18:00, so one hour projected over five gives about five
    // times the limit. The projection must be capped before it becomes an integer again.
    EXPECT_EQ(f.block->projectedTokens, kMax);
    QHash<QString, qint64> bySession;
    for (const AgentSession &s : f.sessions)
        bySession.insert(s.logPath, s.tokens);
    EXPECT_EQ(bySession.value(big), kMax);
    EXPECT_EQ(bySession.value(negative), 10); // -5 and the rest count as nothing
    EXPECT_EQ(bySession.value(codex), kMax);
    EXPECT_EQ(bySession.value(gemini), kMax);
}
