#include "agents/agent_types.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

AIUsageEvent event(qint64 ms, qint64 input, quint32 session = 3, quint16 model = 1, AgentTool tool = AgentTool::codex)
{
    AIUsageEvent e;
    e.timestampMs = ms;
    e.input = input;
    e.output = input / 2;
    // Near the largest count it steps down instead, so it stays a count and stays distinct.
    e.cacheRead = input <= std::numeric_limits<qint64>::max() - 7 ? input + 7 : input - 7;
    e.cacheWrite = 11;
    e.session = session;
    e.model = model;
    e.tool = tool;
    return e;
}

} // namespace

// Whatever does not fit the packed form must still come back exactly, in its place.
TEST(AIUsageRecords, EveryRecordComesBackExactlyInOrder)
{
    constexpr qint64 kTimeEdge = qint64(1) << 47;
    constexpr qint64 kCountEdge = qint64(std::numeric_limits<quint32>::max());
    const std::vector<AIUsageEvent> events = {
        event(1772445600123, 1200),
        event(1772445600123, kCountEdge), // the largest packed count
        event(1772445600124, kCountEdge + 1),
        event(1772445600125, std::numeric_limits<qint64>::max()),
        event(-2208988800000, 5), // 1900
        event(kTimeEdge - 1, 5),
        event(kTimeEdge, 5),
        event(-kTimeEdge, 5),
        event(-kTimeEdge - 1, 5),
        event(1772445600200, 5, 4), // another session
        event(1772445600300, 5, 3, 1, AgentTool::gemini), // another tool
        event(1772445600400, 5, 3, 0xFFFE),
        event(1772445600500, 5, 3, 0xFFFF),
        event(1772445600600, 0),
    };
    AIUsageRecords records;
    for (const AIUsageEvent &e : events)
        records.push_back(e);
    const AIUsageRecords copied(events);
    ASSERT_EQ(records.size(), events.size());
    ASSERT_EQ(copied.size(), events.size());
    size_t i = 0;
    for (const AIUsageEvent &e : records) {
        EXPECT_EQ(e, events[i]) << i;
        EXPECT_EQ(records.timestampAt(i), events[i].timestampMs) << i;
        EXPECT_EQ(copied.at(i), events[i]) << i;
        ++i;
    }
    EXPECT_EQ(i, events.size());

    // Dropping records keeps the others, packed or not, in their order.
    records.retain([](const AIUsageEvent &e) { return e.input != 5; });
    const std::vector<AIUsageEvent> kept = {events[0], events[1], events[2], events[3], events[13]};
    ASSERT_EQ(records.size(), kept.size());
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(records.at(k), kept[k]) << k;
    EXPECT_EQ(records.spareBytes(), 0u);
}
