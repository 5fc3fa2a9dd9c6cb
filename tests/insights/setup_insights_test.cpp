// The recap reminders as the app's root starts them: the area is handed the stores the recaps read,
// so its first check may run at once, on any day, at any hour.
#include "agents/ai_usage_model.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "insights/ui/setup_insights.h"
#include "platform/activity/fake_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clipboard/fake_clipboard.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/files/file_source.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/pointer/fake_pointer.h"
#include "platform/procfs/fake_process_table.h"
#include "platform/session/fake_login_session.h"
#include "platform/sound/recording_sound_player.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

class SetupInsightsTest : public ::testing::Test
{
protected:
    QString dir = testenv::freshDir(QStringLiteral("setup-insights"));
    ManualClock clock {QDateTime(QDate(2026, 12, 1), QTime(8, 0))};
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    LiveActivityCenter activities {clock};
    WrappedHistory history {clock, dir + QStringLiteral("/history.json")};
    FakeDesktopOpener opener;
    FakeUserNotifier notifier;
    RecordingSoundPlayer sound;
    FakeLoginSession session;
    FakeClipboard clipboard;
    AppContext app {clock, settings, store, activities, history, opener, clipboard, notifier, sound, session};
    FakeProcessTable processes;
    AIUsageModel usage {
        {clock, activities, settings, processes, FileSource::system(), dir + QStringLiteral("/agents"), {}, false}};
    FakeFrontAppSource front;
    FakeIdleSource idle;
    FakeDisplayPower display;
    FakeScreenSizes screens;
    FakePointerMotion pointer;

    InsightsArea start()
    {
        return setupInsights({.app = app,
            .front = front,
            .idle = idle,
            .display = display,
            .screens = screens,
            .pointer = pointer,
            .usage = usage,
            .screenTimeDir = dir + QStringLiteral("/screentime"),
            .mileagePath = dir + QStringLiteral("/mileage.json")});
    }
};

// The app started twice on every day of a year, before and after 09:00: each start checks at once,
// and each due recap is announced once, at the first start from 09:00 of its day.
TEST_F(SetupInsightsTest, StartsOnEveryDayOfAYearAndAnnouncesEachDueRecapOnce)
{
    const QDate first(2026, 12, 1);
    const QDate last(2027, 12, 31);
    // A focus block on every day, so that no week or month is empty.
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        clock.setWallTime(QDateTime(d, QTime(12, 0)));
        history.recordFocusBlock(25);
    }

    int weeks = 0;
    int months = 0;
    for (QDate d(2027, 1, 1); d.year() == 2027; d = d.addDays(1)) {
        for (const QTime at : {QTime(8, 30), QTime(9, 30), QTime(23, 59)}) {
            clock.setWallTime(QDateTime(d, at));
            const qsizetype before = notifier.posted().size();
            {
                const InsightsArea area = start();
            }
            const auto posted = notifier.posted().mid(before);
            const bool due = at.hour() >= 9 && at.hour() < 12;
            const int expected = due ? (d.dayOfWeek() == Qt::Monday) + (d.day() == 1) : 0;
            ASSERT_EQ(posted.size(), expected) << qPrintable(d.toString(Qt::ISODate)) << " " << at.hour();
            for (const auto &request : posted) {
                if (request.title == QStringLiteral("Your week is wrapped"))
                    ++weeks;
                else if (request.title.endsWith(QStringLiteral(" is wrapped")))
                    ++months;
                EXPECT_FALSE(request.body.isEmpty());
            }
        }
    }
    EXPECT_EQ(weeks, 52);
    EXPECT_EQ(months, 12);
}

} // namespace
