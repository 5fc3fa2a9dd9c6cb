/*
 * Checks that TimerActivityFeed has no view for a kind without a provider, and that registering
 * one signals a change and makes its view available.
 */
#include "core/timer_activity_feed.h"

#include <gtest/gtest.h>

TEST(TimerActivityFeed, ShowsNothingUntilATimerRegistersAndSignalsChanges)
{
    TimerActivityFeed feed;
    EXPECT_FALSE(feed.view(TimerActivityFeed::Kind::stopwatch));
    int changes = 0;
    // Declared after the counter, so it is destroyed first and takes the connection with it while
    // the captured counter still exists.
    QObject ctx;
    QObject::connect(&feed, &TimerActivityFeed::changed, &ctx, [&] { ++changes; });
    feed.setProvider(TimerActivityFeed::Kind::stopwatch, [] {
        TimerActivityView v;
        v.text = QStringLiteral("01:15");
        return v;
    });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(feed.view(TimerActivityFeed::Kind::stopwatch)->text, QStringLiteral("01:15"));
    feed.setProvider(TimerActivityFeed::Kind::stopwatch, {});
}
