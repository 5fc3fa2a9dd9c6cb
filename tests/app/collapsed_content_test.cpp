/*
 * Checks how a live activity becomes the symbol, texts, colours, ring or bar and pulse of the
 * collapsed notch. Each test builds an activity value and sends it through the local describe
 * helper, which adds one fixed time and one shared timer feed, then compares fields of the
 * returned description. A timer activity carries no text of its own, so its test registers a
 * provider on the shared feed and clears it again before it ends.
 */
#include "app/collapsed_content.h"
#include "app/collapsed_text.h"
#include "core/timer_activity_feed.h"

#include <gtest/gtest.h>

namespace Pal = NotchPalette;
using C = CollapsedContent;

namespace {
// A fixed instant, so a countdown depends only on the offset a test adds and not on when the test
// runs.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0));
// The running timers' texts the notch is handed.
TimerActivityFeed &timers()
{
    // Built on first use and shared by the whole process, so a provider set in one test stays
    // until it is replaced or cleared.
    static TimerActivityFeed feed;
    return feed;
}
C describe(const LiveActivity &a)
{
    return C::describe(a, kNow, timers());
}
} // namespace

TEST(CollapsedContent, BatteryGlyphTextAndRingFollowLevelAndCharging)
{
    // The first two rows straddle the low-battery limit: 20 still counts as low, 21 no longer
    // does. The third shows that charging beats a low level, since 5% gives the bolt and the
    // positive colour.
    const struct
    {
        Activity::Battery battery;
        const char *symbol;
        Rgba color;
        bool pulse;
        const char *text;
    } cases[] = {
        {{20, false}, "battery.25percent", Pal::negative, false, "20%"},
        {{21, false}, "battery.100percent", Pal::secondaryLabel, false, "21%"},
        {{5, true}, "bolt.fill", Pal::positive, true, "5%"},
    };
    for (const auto &c : cases) {
        const C out = describe(c.battery);
        EXPECT_EQ(out.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(out.symbolColor, c.color);
        EXPECT_EQ(out.pulse, c.pulse);
        EXPECT_EQ(out.text, QString::fromLatin1(c.text));
        // Worked out here because text and symbol colours can differ: at 21% the symbol is
        // secondaryLabel while the text is label.
        EXPECT_EQ(
            out.textColor, c.battery.charging ? Pal::positive : (c.battery.percent <= 20 ? Pal::negative : Pal::label));
        // The ring holds a fraction rather than a percentage, so 20 percent becomes 0.2.
        EXPECT_DOUBLE_EQ(*out.ring, c.battery.percent / 100.0);
    }
}

TEST(CollapsedContent, MeetingCountdownTurnsAccentOnceStarted)
{
    // Thirty seconds is under a full minute, so the text says so instead of rounding up to 1m.
    const C soon = describe(Activity::Meeting {QStringLiteral("m"), kNow.addSecs(30)});
    EXPECT_EQ(soon.text, QStringLiteral("<1m"));
    EXPECT_EQ(soon.textColor, Pal::label);
    EXPECT_EQ(soon.symbol, QStringLiteral("video.fill"));
    // Once the start has passed, the text stays at Now instead of counting into negative minutes.
    const C started = describe(Activity::Meeting {QStringLiteral("m"), kNow.addSecs(-10)});
    EXPECT_EQ(started.text, QStringLiteral("Now"));
    EXPECT_EQ(started.textColor, Pal::accent);
}

TEST(CollapsedContent, DownloadStates)
{
    const C unknown = describe(Activity::Download {QStringLiteral("a.zip"), std::nullopt});
    EXPECT_EQ(unknown.trailing, C::Trailing::spinner);
    EXPECT_EQ(unknown.symbol, QStringLiteral("arrow.down.circle.fill"));
    EXPECT_TRUE(unknown.pulse);
    EXPECT_EQ(unknown.leadingText, QStringLiteral("a.zip"));
    // 0.999 is cut to 99%, not rounded to 100%, while the ring keeps the exact fraction. Done is
    // kept for 1.0.
    const C almost = describe(Activity::Download {QStringLiteral("a.zip"), 0.999});
    EXPECT_EQ(almost.text, QStringLiteral("99%"));
    EXPECT_DOUBLE_EQ(*almost.ring, 0.999);
    const C done = describe(Activity::Download {QStringLiteral("a.zip"), 1.0});
    EXPECT_EQ(done.text, QStringLiteral("Done"));
    EXPECT_EQ(done.symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(done.pulse);
    // A fraction above 1.0 is handled like an unknown one: it gets the spinner and the arrow, not
    // Done.
    const C over = describe(Activity::Download {QStringLiteral("a.zip"), 1.5});
    EXPECT_EQ(over.trailing, C::Trailing::spinner);
    EXPECT_EQ(over.symbol, QStringLiteral("arrow.down.circle.fill"));
}

TEST(CollapsedContent, AgentAiAndUpdate)
{
    // The last field decides the leading text: false gives Done without a pulse, true gives AI.
    // 999999 tokens still count in thousands, and 999.999 rounded to one decimal is 1000.0k.
    const C ai = describe(Activity::Ai {QStringLiteral("p"), 999999, 0.4, false});
    EXPECT_EQ(ai.leadingText, QStringLiteral("Done"));
    EXPECT_EQ(ai.leadingTextColor, Pal::positive);
    EXPECT_FALSE(ai.pulse);
    EXPECT_EQ(ai.text, QStringLiteral("1000.0k"));
    EXPECT_DOUBLE_EQ(*ai.bar, 0.4);
    EXPECT_EQ(describe(Activity::Ai {QStringLiteral("p"), 1200, 0, true}).leadingText, QStringLiteral("AI"));

    const C approval = describe(Activity::AgentAlert {QStringLiteral("p"), AgentAlertKind::approval});
    EXPECT_EQ(approval.leading, C::Leading::agentMark);
    EXPECT_EQ(approval.symbol, QStringLiteral("sparkle")); // no agent logo ships
    EXPECT_TRUE(approval.pulse);
    EXPECT_EQ(approval.text, QStringLiteral("Approve"));
    EXPECT_EQ(
        describe(Activity::AgentAlert {QStringLiteral("p"), AgentAlertKind::waiting}).text, QStringLiteral("Waiting"));
    // Unlike an approval, a finished agent asks for nothing, so the pulse stops.
    const C done = describe(Activity::AgentAlert {QStringLiteral("p"), AgentAlertKind::done});
    EXPECT_FALSE(done.pulse);
    EXPECT_EQ(done.textColor, Pal::positive);

    EXPECT_EQ(describe(Activity::Update {QStringLiteral("1.4.2")}).text, QStringLiteral("v1.4.2"));
    EXPECT_EQ(
        describe(Activity::Media {QStringLiteral("t"), QStringLiteral("a"), true}).trailing, C::Trailing::audioBars);
}

TEST(CollapsedContent, TimerTextsComeFromTheRegisteredTimer)
{
    // Has to come before setProvider, and relies on no other test having left a provider in the
    // shared feed.
    EXPECT_EQ(describe(Activity::QuickTimer {}).trailing, C::Trailing::none);
    timers().setProvider(TimerActivityFeed::Kind::quickTimer, [] {
        TimerActivityView v;
        v.symbol = QStringLiteral("hourglass");
        v.text = CollapsedText::quickTimer(3599);
        v.ring = 0.5;
        // This flag is what turns the text colour into secondaryLabel below.
        v.dim = true;
        return v;
    });
    const C quick = describe(Activity::QuickTimer {});
    EXPECT_EQ(quick.kindKey, QStringLiteral("quickTimer"));
    EXPECT_EQ(quick.symbol, QStringLiteral("hourglass"));
    EXPECT_EQ(quick.text, QStringLiteral("59:59"));
    EXPECT_EQ(quick.textColor, Pal::secondaryLabel);
    // An empty provider clears the entry; the feed outlives this test, and a leftover would break
    // the check for an unregistered timer on a repeated run.
    timers().setProvider(TimerActivityFeed::Kind::quickTimer, {});
}
