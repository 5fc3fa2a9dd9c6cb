/*
 * Checks the two hooks that start a focus block from code: a test block armed with a delay, and a
 * demo block on top of seeded ones. Both work on the fixture's clock, store and model, so a block
 * moves on only when the test advances time.
 */
#include "../focus/focus_fixture.h"
#include "app/focus_hooks.h"

class FocusHooksTest : public FocusFixture
{
};

TEST_F(FocusHooksTest, TestBlockStartsOneSecondLaterAndIsLogged)
{
    const QList<std::pair<double, const char *>> rows = {{5, "5.0s"}, {2.5, "2.5s"}, {90, "90.0s"}};
    for (const auto &[seconds, logged] : rows) {
        SCOPED_TRACE(logged);
        makeModel();
        FocusHooks::armTestBlock(*model, clock, seconds);
        // One millisecond short of the delay the model must still be idle; the next one starts the
        // block.
        clock.advance(999);
        EXPECT_EQ(model->status(), PomodoroModel::Status::idle);
        clock.advance(1);
        EXPECT_EQ(model->status(), PomodoroModel::Status::running);
        EXPECT_EQ(model->phase(), PomodoroModel::Phase::focus);
        EXPECT_EQ(model->total(), seconds);
        EXPECT_EQ(model->remaining(), seconds);
        EXPECT_TRUE(log().contains(QStringLiteral("pomodoro: test block armed for ") + QLatin1String(logged)));
        // Ends this block before the next row builds another model on the same clock.
        model->stop();
    }
}

// A demo's blocks come through its settings, which it never writes; the block itself then runs
// and counts like any other.
TEST_F(FocusHooksTest, TheDemoBlockRunsWithTwoBlocksDone)
{
    FocusHooks::seedDemoBlocks(store, clock.now());
    makeModel();
    FocusHooks::runDemoBlock(*model);
    ASSERT_EQ(model->sessionsToday().size(), 2);
    // 6300 seconds is one hour and 45 minutes ago. The 18:28 left below is 1108 seconds of 1500,
    // so the demo block appears 392 seconds into its run.
    EXPECT_EQ(model->sessionsToday().at(0), clock.now().addSecs(-6300));
    EXPECT_EQ(model->timeString(), QStringLiteral("18:28"));
    EXPECT_EQ(model->total(), 1500);
    runOut();
    EXPECT_EQ(model->sessionsToday().size(), 3);
}
