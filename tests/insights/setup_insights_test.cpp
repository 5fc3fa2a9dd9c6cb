// The recap reminders as the app's root starts them: the area is handed the stores the recaps read,
// so its first check may run at once, on any day, at any hour.
#include "agents/ai_usage_model.h"
#include "core/shell_actions.h"
#include "insights/cursor_mileage.h"
#include "insights/demo_mileage.h"
#include "insights/demo_screen_time.h"
#include "insights/screen_time_tracker.h"
#include "insights/ui/setup_insights.h"
#include "insights/wrapped_sources.h"
#include "platform/activity/fake_activity.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/file_source.h"
#include "platform/pointer/fake_pointer.h"
#include "platform/procfs/fake_process_table.h"
#include "support/fake_app_context.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

class SetupInsightsTest : public ::testing::Test, protected FakeAppContext
{
protected:
    SetupInsightsTest()
        : FakeAppContext(testenv::freshDir(QStringLiteral("setup-insights-history")) + QStringLiteral("/history.json"),
            QDateTime(QDate(2026, 12, 1), QTime(8, 0)))
    { }
    QString dir = testenv::freshDir(QStringLiteral("setup-insights"));
    FakeProcessTable processes;
    AIUsageModel usage {
        {clock, activities, settings, processes, FileSource::system(), dir + QStringLiteral("/agents"), {}}};
    FakeFrontAppSource front;
    FakeIdleSource idle;
    FakeDisplayPower display;
    FakeScreenSizes screens;
    FakePointerMotion pointer;
    ShellActions shell;

    // The area over the desktop's screen time and mileage, kept in the folder, as a start of the
    // app makes them; each goes with the start.
    struct Start
    {
        ScreenTimeTracker screenTime;
        CursorMileage mileage;
        InsightsArea area;
    };

    std::unique_ptr<Start> start()
    {
        auto started = std::unique_ptr<Start>(new Start {
            .screenTime {ScreenTimeTracker::dayFileOnDisk(dir + QStringLiteral("/screentime"), clock.now()), quit,
                ScreenTimeTracker::Options {clock, front, idle, display}},
            .mileage {std::make_shared<DiskStoreFile>(dir + QStringLiteral("/mileage.json"), CursorMileage::kFile),
                quit, CursorMileage::Options {clock, screens}},
            .area = {},
        });
        started->area = setupInsights({.app = app,
            .screenTime = started->screenTime,
            .mileage = started->mileage,
            .pointer = pointer,
            .usage = usage,
            .shell = shell});
        started->area.startReminders(app);
        return started;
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
            start();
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

// A demo's area as the root wires it: its day, distances and recap figures whatever the history
// holds, and no reminder, though one is due.
TEST_F(SetupInsightsTest, ADemoAreaShowsItsOwnFiguresAndTellsOfNoRecap)
{
    history.recordFocusBlock(25);
    clock.setWallTime(QDateTime(QDate(2026, 12, 7), QTime(10, 0))); // a Monday: last week's recap is due
    DemoScreenTime screenTime(clock);
    DemoMileage mileage(clock);
    const InsightsArea area = setupInsights({.app = app,
        .screenTime = screenTime,
        .mileage = mileage,
        .pointer = pointer,
        .usage = usage,
        .recapSources = WrappedSources::demo,
        .shell = shell});
    EXPECT_TRUE(notifier.posted().isEmpty());
    EXPECT_EQ(screenTime.today().size(), 9);
    EXPECT_DOUBLE_EQ(mileage.metersToday(), 412);

    // The history began on December 1st: a demo's November is whole all the same.
    const WrappedSummary month = WrappedSummary::make(WrappedPeriod::lastMonth, clock.now(), area.sources());
    EXPECT_EQ(month.focusBlocks, 64);
    EXPECT_EQ(month.focusHoursText(), QStringLiteral("27 h"));
    EXPECT_EQ(month.meetingsJoined, 23);
    EXPECT_EQ(month.aiTokens, 312'000'000);
    EXPECT_EQ(month.mostFocusedDay, QStringLiteral("Monday, Nov 2"));
    EXPECT_FALSE(month.partialSince);
    ASSERT_TRUE(month.topApp);
    EXPECT_EQ(month.topApp->first, QStringLiteral("Firefox ESR"));
    EXPECT_NEAR(month.topApp->second, 5520 * 30 * 0.7 / 3600, 1e-9);
    EXPECT_GT(month.cursorKm, 0);

    const WrappedSummary week = WrappedSummary::make(WrappedPeriod::thisWeek, clock.now(), area.sources());
    EXPECT_EQ(week.focusBlocks, 17);
    EXPECT_EQ(week.meetingsJoined, 6);
    EXPECT_EQ(week.aiTokens, 86'000'000);
}

} // namespace
