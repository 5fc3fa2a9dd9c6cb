/*
 * Exercises LiveActivityCenter, which keeps an optional activity per source and makes the
 * highest-ranking one current. The tests call recompute after setEntry before they read the
 * result, while flash shows at once and expires by the injected clock. ManualClock moves only when
 * told to, so expiry is tested without real waiting.
 */
#include "core/live_activity.h"
#include "platform/clock/manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using Source = LiveActivityCenter::Source;

namespace {
const Activity::Media kSong {QStringLiteral("Song"), QStringLiteral("Artist"), true};
const Activity::Meeting kMeeting {QStringLiteral("Standup"), QDateTime(QDate(2026, 3, 2), QTime(10, 30))};
} // namespace

TEST(LiveActivityCenter, FirstSourceInPriorityOrderWins)
{
    ManualClock clock;
    LiveActivityCenter center(clock);
    // Every source filled from lowest to highest priority: each new one must take over.
    const std::vector<std::pair<Source, LiveActivity>> bottomUp = {
        {Source::media, kSong},
        {Source::ai, Activity::Ai {QStringLiteral("repo"), 1200, 0.4, true}},
        {Source::downloads, Activity::Download {QStringLiteral("file.zip"), 0.5}},
        {Source::stopwatch, Activity::Stopwatch {}},
        {Source::quickTimer, Activity::QuickTimer {}},
        {Source::pomodoro, Activity::Pomodoro {}},
        {Source::meeting, kMeeting},
        {Source::agentAlert, Activity::AgentAlert {QStringLiteral("repo"), AgentAlertKind::approval}},
        {Source::flash, Activity::Battery {80, true}},
    };
    // Nothing is removed on the way up, so each step shows the new source beating all the lower
    // ones still set.
    for (const auto &[source, activity] : bottomUp) {
        center.setEntry(source, activity);
        center.recompute();
        EXPECT_EQ(center.current(), activity);
    }
    // Clearing from the top hands over downwards.
    for (auto it = bottomUp.rbegin(); it != bottomUp.rend(); ++it) {
        // The lower entries are still held, so removing the top one must bring back the one filled
        // just before it. After media, the last to go, nothing is current.
        center.setEntry(it->first, std::nullopt);
        center.recompute();
        auto next = std::next(it);
        if (next == bottomUp.rend())
            EXPECT_FALSE(center.current().has_value());
        else
            EXPECT_EQ(center.current(), next->second);
    }
}

TEST(LiveActivityCenter, EqualEntryPublishesNothingButAChangedValueDoes)
{
    ManualClock clock;
    LiveActivityCenter center(clock);
    QSignalSpy spy(&center, &LiveActivityCenter::currentChanged);
    center.setEntry(Source::media, kSong);
    center.recompute();
    // A separately built but equal value: comparison is by content, so the signal count stays at
    // 1.
    center.setEntry(Source::media, Activity::Media {QStringLiteral("Song"), QStringLiteral("Artist"), true});
    center.recompute();
    EXPECT_EQ(spy.count(), 1);
    // One differing field is enough to publish again.
    center.setEntry(Source::media, Activity::Media {QStringLiteral("Song"), QStringLiteral("Artist"), false});
    center.recompute();
    EXPECT_EQ(spy.count(), 2);
}

TEST(LiveActivityCenter, AbsentDownloadProgressDiffersFromZero)
{
    // If unknown progress compared equal to 0.0, a change from one to the other would count as no
    // change and publish nothing.
    EXPECT_NE(LiveActivity(Activity::Download {QStringLiteral("a"), std::nullopt}),
        LiveActivity(Activity::Download {QStringLiteral("a"), 0.0}));
    EXPECT_EQ(LiveActivity(Activity::Pomodoro {}), LiveActivity(Activity::Pomodoro {}));
    // Neither value is given any data, so the kind of activity alone has to tell them apart.
    EXPECT_NE(LiveActivity(Activity::Pomodoro {}), LiveActivity(Activity::Stopwatch {}));
}

TEST(LiveActivityCenter, SecondFlashReplacesActivityAndExpiry)
{
    ManualClock clock;
    LiveActivityCenter center(clock);
    center.setEntry(Source::media, kSong);
    center.recompute();
    const LiveActivity x = Activity::Battery {20, false};
    const LiveActivity y = Activity::Update {QStringLiteral("2.0")};
    // flash takes seconds and advance takes milliseconds. Started at 0 s, x would end at 4 s; y
    // starts at 2 s and ends at 6 s, which the checks at 5.9 s and 6.1 s enclose.
    center.flash(x, 4);
    EXPECT_EQ(center.current(), x);
    clock.advance(2000);
    center.flash(y, 4);
    EXPECT_EQ(center.current(), y);
    clock.advance(2500); // 4.5 s after the first flash: x's expiry must not have cleared y
    EXPECT_EQ(center.current(), y);
    clock.advance(1400); // 5.9 s
    EXPECT_EQ(center.current(), y);
    clock.advance(200); // 6.1 s
    // The media entry was never cleared, so it returns when the flash ends, with no recompute call
    // from the test.
    EXPECT_EQ(center.current(), LiveActivity(kSong));
}
