#include "focus_fixture.h"

#include <QJsonArray>

using Mode = PomodoroModel::Mode;
using Phase = PomodoroModel::Phase;
using Status = PomodoroModel::Status;

class PomodoroTest : public FocusFixture
{
};

TEST_F(PomodoroTest, FreshModelIsIdleAtTheWorkLength)
{
    EXPECT_EQ(model->status(), Status::idle);
    EXPECT_EQ(model->mode(), Mode::work);
    EXPECT_EQ(model->timeString(), QStringLiteral("25:00"));
    EXPECT_EQ(model->statusText(), QStringLiteral("Ready to focus"));
    EXPECT_FALSE(pomodoroActivityShown());
}

TEST_F(PomodoroTest, EveryFourthBlockOfTheDayQueuesALongBreak)
{
    settings.setLongBreakMinutes(15);
    struct Expect
    {
        Mode next;
        QString body;
    };
    const QList<Expect> table = {
        {Mode::shortBreak, QStringLiteral("1 session done today. Take a 5 minute short break, or keep working.")},
        {Mode::shortBreak, QStringLiteral("2 sessions done today. Take a 5 minute short break, or keep working.")},
        {Mode::shortBreak, QStringLiteral("3 sessions done today. Take a 5 minute short break, or keep working.")},
        {Mode::longBreak, QStringLiteral("4 sessions done today. Take a 15 minute long break, or keep working.")},
        {Mode::shortBreak, QStringLiteral("5 sessions done today. Take a 5 minute short break, or keep working.")},
    };
    for (int i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i + 1);
        notifier.clear();
        const int postsBefore = timerFinishedPosts;
        model->start(25, Phase::focus);
        if (i > 0)
            model->setMode(Mode::work); // running: changes only the mode
        runOut();
        EXPECT_EQ(model->mode(), table[i].next);
        EXPECT_EQ(model->phase(), Phase::shortBreak);
        EXPECT_EQ(model->status(), Status::paused);
        EXPECT_TRUE(model->awaitingChoice());
        EXPECT_EQ(model->remaining(), model->total());
        EXPECT_EQ(model->total(), (table[i].next == Mode::longBreak ? 15 : 5) * 60.0);
        EXPECT_EQ(model->statusText(), QStringLiteral("Work session done"));
        EXPECT_TRUE(pomodoroActivityShown());
        EXPECT_EQ(timerFinishedPosts, postsBefore + 1);
        ASSERT_EQ(notifier.posted().size(), 1);
        EXPECT_EQ(notifier.posted()[0].identifier, QStringLiteral("pomodoro.work-done"));
        EXPECT_EQ(notifier.posted()[0].title, QStringLiteral("Work session done"));
        EXPECT_EQ(notifier.posted()[0].body, table[i].body);
        model->stop();
    }
    EXPECT_EQ(history.days().value(WrappedHistory::key(clock.now())), (WrappedHistory::Day {5, 125, 0, 0}));
    EXPECT_TRUE(log().contains(QStringLiteral("pomodoro: work block done, queued shortBreak 300s, today=1")));
}

TEST_F(PomodoroTest, BlocksRestoredAtStartCountTowardsTheLongBreak)
{
    const QDate today = clock.now().date();
    QJsonArray three;
    for (int h : {7, 8, 9})
        three.append(static_cast<double>(QDateTime(today, QTime(h, 0)).toSecsSinceEpoch()));
    store.setValue(PomodoroModel::sessionsKey(today) + QStringLiteral(".log"), three);
    makeModel();
    ASSERT_EQ(model->sessionsToday().size(), 3);
    finishWorkBlock();
    EXPECT_EQ(model->mode(), Mode::longBreak);
}

TEST_F(PomodoroTest, BreakEndQueuesWorkWithoutCounting)
{
    model->start(5, Phase::shortBreak);
    runOut();
    EXPECT_EQ(model->phase(), Phase::focus);
    EXPECT_EQ(model->mode(), Mode::work);
    EXPECT_EQ(model->status(), Status::paused);
    EXPECT_EQ(model->timeString(), QStringLiteral("25:00"));
    EXPECT_EQ(model->statusText(), QStringLiteral("Break over"));
    EXPECT_TRUE(model->sessionsToday().isEmpty());
    ASSERT_EQ(notifier.posted().size(), 1);
    EXPECT_EQ(notifier.posted()[0].identifier, QStringLiteral("pomodoro.break-done"));
    EXPECT_EQ(notifier.posted()[0].body, QStringLiteral("Ready for another 25 minutes?"));
    EXPECT_EQ(sound.played(), QList<Sound> {Sound::sessionEnded});
}

TEST_F(PomodoroTest, PauseHoldsTheTimeAndResumeContinuesIt)
{
    model->start(25, Phase::focus);
    clock.advanceSeconds(10.1);
    model->pause();
    EXPECT_EQ(model->status(), Status::paused);
    EXPECT_EQ(model->timeString(), QStringLiteral("24:50"));
    EXPECT_EQ(model->statusText(), QStringLiteral("Paused"));
    clock.advanceSeconds(120);
    EXPECT_EQ(model->timeString(), QStringLiteral("24:50"));
    EXPECT_TRUE(pomodoroActivityShown());
    model->resume();
    clock.advanceSeconds(60);
    EXPECT_EQ(model->timeString(), QStringLiteral("23:50"));
    EXPECT_EQ(model->statusText(), QStringLiteral("Running"));
}

TEST_F(PomodoroTest, ChoiceGuardIgnoresEarlyAnswersAndLogsThem)
{
    struct Case
    {
        const char *name;
        double after;
        std::function<void(PomodoroModel &)> act;
        bool accepted;
        Mode modeAfter;
    };
    const QList<Case> table = {
        {"startQueuedPhase", 0.3, [](PomodoroModel &m) { m.startQueuedPhase(); }, false, Mode::shortBreak},
        {"startQueuedPhase", 0.5, [](PomodoroModel &m) { m.startQueuedPhase(); }, true, Mode::shortBreak},
        {"continueWorking", 0.3, [](PomodoroModel &m) { m.continueWorking(); }, false, Mode::shortBreak},
        {"continueWorking", 0.5, [](PomodoroModel &m) { m.continueWorking(); }, true, Mode::work},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.after));
        model->stop();
        model->setMode(Mode::work);
        model->start(25, Phase::focus);
        clock.advanceSeconds(25 * 60); // ends exactly here
        ASSERT_TRUE(model->awaitingChoice());
        clock.advanceSeconds(c.after);
        const auto ignoredBefore = log().count(QStringLiteral("pomodoro: %1 ignored").arg(QLatin1String(c.name)));
        c.act(*model);
        EXPECT_EQ(model->status(), c.accepted ? Status::running : Status::paused);
        EXPECT_EQ(model->awaitingChoice(), !c.accepted);
        EXPECT_EQ(model->mode(), c.modeAfter);
        const QString line = QStringLiteral("pomodoro: %1 ignored").arg(QLatin1String(c.name));
        EXPECT_EQ(log().count(line), ignoredBefore + (c.accepted ? 0 : 1));
    }
    EXPECT_TRUE(log().contains(QStringLiteral("pomodoro: startQueuedPhase ignored")));
    EXPECT_TRUE(log().contains(QStringLiteral("pomodoro: continueWorking ignored")));
}

TEST_F(PomodoroTest, ResumeStartsAQueuedBlockAtOnce)
{
    finishWorkBlock();
    model->resume();
    EXPECT_EQ(model->status(), Status::running);
    EXPECT_FALSE(model->awaitingChoice());
    EXPECT_EQ(model->timeString(), QStringLiteral("05:00"));
    EXPECT_EQ(model->statusText(), QStringLiteral("Break"));
    // Clearing the choice withdraws both timer notifications, nothing else.
    ASSERT_FALSE(notifier.removed().isEmpty());
    EXPECT_EQ(notifier.removed().last(),
        (QStringList {QStringLiteral("pomodoro.work-done"), QStringLiteral("pomodoro.break-done")}));
}

TEST_F(PomodoroTest, QuickAndCustomTimersEndIdleWithoutCounting)
{
    for (Mode m : {Mode::quickTimer, Mode::custom}) {
        SCOPED_TRACE(PomodoroModel::rawValue(m).toStdString());
        settings.setCustomTimerMinutes(7);
        model->selectMode(m);
        const int posts = timerFinishedPosts;
        model->start(model->minutes(m), Phase::focus);
        runOut();
        EXPECT_EQ(model->status(), Status::idle);
        EXPECT_EQ(model->phase(), Phase::focus);
        EXPECT_EQ(model->remaining(), model->minutes(m) * 60.0);
        EXPECT_FALSE(model->awaitingChoice());
        EXPECT_TRUE(model->sessionsToday().isEmpty());
        EXPECT_TRUE(notifier.posted().isEmpty());
        EXPECT_EQ(timerFinishedPosts, posts + 1);
        EXPECT_FALSE(pomodoroActivityShown());
    }
    EXPECT_EQ(sound.played().size(), 2);
    EXPECT_TRUE(history.days().isEmpty());
}

TEST_F(PomodoroTest, NoSoundWhenSoundsAreOff)
{
    settings.setPlaySounds(false);
    finishWorkBlock();
    EXPECT_TRUE(sound.played().isEmpty());
}

TEST_F(PomodoroTest, PauseAsTheTimeRunsOutLeavesNoPhantomPausedTimer)
{
    model->selectMode(Mode::quickTimer);
    model->start(5, Phase::focus);
    // The end passes between two ticks (a sleep); the pause's own tick finds it over.
    clock.sleep((5 * 60 + 1) * 1000);
    model->pause();
    EXPECT_EQ(model->status(), Status::idle);
    EXPECT_FALSE(pomodoroActivityShown());
    EXPECT_EQ(clock.activeTimerCount(), 1) << "only the day check is left";
}

TEST_F(PomodoroTest, SkippingAWorkBlockRecordsTheMinutesActuallyFocused)
{
    // Run, then optionally pause for a while (not focused) and run again, then skip. Minutes are
    // rounded to the nearest whole one, halves up.
    struct Case
    {
        const char *what;
        double runSeconds;
        double pausedSeconds;
        double runAgainSeconds;
        qint64 minutes;
    };
    const Case table[] = {
        {"25 s into the block", 25, 0, 0, 0},
        {"between two ticks", 29.6, 0, 0, 0},
        {"a minute and a half", 90, 0, 0, 2},
        {"three minutes", 180, 0, 0, 3},
        {"a long pause counts nothing", 600, 3600, 300, 15},
        {"skipped while paused", 420, 60, 0, 7},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        history.recordFocusBlock(0); // a known start for the day
        const WrappedHistory::Day before = history.days().value(WrappedHistory::key(clock.now()));
        model->start(25, Phase::focus);
        clock.advanceSeconds(c.runSeconds);
        if (c.pausedSeconds > 0) {
            model->pause();
            clock.advanceSeconds(c.pausedSeconds);
            if (c.runAgainSeconds > 0) {
                model->resume();
                clock.advanceSeconds(c.runAgainSeconds);
            }
        }
        model->finishPhase();
        const WrappedHistory::Day after = history.days().value(WrappedHistory::key(clock.now()));
        EXPECT_EQ(after.focusMinutes - before.focusMinutes, c.minutes);
        EXPECT_EQ(after.focusBlocks - before.focusBlocks, 1) << "a skipped block is still a finished block";
        EXPECT_TRUE(model->awaitingChoice());
        model->stop();
    }
}

TEST_F(PomodoroTest, ABlockThatRunsOutRecordsItsWholeLength)
{
    model->start(25, Phase::focus);
    runOut();
    EXPECT_EQ(history.days().value(WrappedHistory::key(clock.now())).focusMinutes, 25);
    EXPECT_EQ(model->sessionsToday().size(), 1);
}

TEST_F(PomodoroTest, SkippingAWorkBlockThatNeverRanBehavesLikeStop)
{
    // Queued work block after a break.
    model->start(5, Phase::shortBreak);
    runOut();
    notifier.clear();
    const int posts = timerFinishedPosts;
    model->finishPhase();
    EXPECT_EQ(model->status(), Status::idle);
    EXPECT_EQ(model->mode(), Mode::work);
    EXPECT_FALSE(model->awaitingChoice());
    EXPECT_TRUE(model->sessionsToday().isEmpty());
    EXPECT_TRUE(history.days().isEmpty());
    EXPECT_TRUE(notifier.posted().isEmpty());
    EXPECT_EQ(timerFinishedPosts, posts);
    // Idle.
    model->finishPhase();
    EXPECT_EQ(model->status(), Status::idle);
    EXPECT_TRUE(model->sessionsToday().isEmpty());
    EXPECT_EQ(timerFinishedPosts, posts);
}

TEST_F(PomodoroTest, StopRightAfterAWorkBlockLeavesAnIdleShortBreak)
{
    finishWorkBlock();
    model->stop();
    EXPECT_EQ(model->status(), Status::idle);
    EXPECT_EQ(model->mode(), Mode::shortBreak);
    EXPECT_EQ(model->phase(), Phase::shortBreak);
    EXPECT_EQ(model->total(), 300);
    EXPECT_EQ(model->statusText(), QStringLiteral("Ready to focus"));
    EXPECT_FALSE(pomodoroActivityShown());
    EXPECT_FALSE(notifier.isShown(QStringLiteral("pomodoro.work-done")));
}

TEST_F(PomodoroTest, ModeChangesWhileIdleResetAndWhileRunningOnlyRename)
{
    model->setMode(Mode::longBreak);
    EXPECT_EQ(model->phase(), Phase::shortBreak);
    EXPECT_EQ(model->total(), 900);
    model->start(25, Phase::focus);
    model->setMode(Mode::quickTimer);
    EXPECT_EQ(model->status(), Status::running);
    EXPECT_EQ(model->phase(), Phase::focus);
    EXPECT_EQ(model->total(), 1500);
}

TEST_F(PomodoroTest, ChoosingAModeStopsRunningPausedAndQueuedBlocks)
{
    const QList<std::pair<const char *, std::function<void()>>> setups = {
        {"running", [&] { model->start(25, Phase::focus); }},
        {"paused",
            [&] {
                model->start(25, Phase::focus);
                clock.advanceSeconds(30);
                model->pause();
            }},
        {"queued", [&] { finishWorkBlock(); }},
    };
    for (const auto &[name, setup] : setups) {
        SCOPED_TRACE(name);
        model->stop();
        model->setMode(Mode::work);
        setup();
        model->selectMode(Mode::custom);
        EXPECT_EQ(model->status(), Status::idle);
        EXPECT_EQ(model->mode(), Mode::custom);
        EXPECT_EQ(model->total(), settings.customTimerMinutes() * 60.0);
        EXPECT_FALSE(model->awaitingChoice());
        EXPECT_FALSE(pomodoroActivityShown());
        // The same mode again still stops.
        model->start(5, Phase::focus);
        model->selectMode(Mode::custom);
        EXPECT_EQ(model->status(), Status::idle);
    }
}

TEST_F(PomodoroTest, MenuStartCountsAWorkBlockWhateverTheModeWas)
{
    settings.setFocusMinutes(50);
    model->selectMode(Mode::quickTimer);
    model->toggleFromMenu();
    EXPECT_EQ(model->mode(), Mode::work);
    EXPECT_EQ(model->timeString(), QStringLiteral("50:00"));
    model->toggleFromMenu();
    EXPECT_EQ(model->status(), Status::paused);
    model->toggleFromMenu();
    EXPECT_EQ(model->status(), Status::running);
    runOut();
    EXPECT_EQ(model->sessionsToday().size(), 1);
    EXPECT_TRUE(model->awaitingChoice());
}

TEST_F(PomodoroTest, StartQueuedPhaseWithNoChoicePendingIsIgnored)
{
    // A late "Start break" from a notification, after the user stopped the timer.
    finishWorkBlock();
    model->stop();
    const Mode mode = model->mode();
    const QString time = model->timeString();
    const qsizetype ignored = log().count(QStringLiteral("pomodoro: startQueuedPhase ignored"));
    model->startQueuedPhase();
    EXPECT_EQ(model->status(), Status::idle);
    EXPECT_EQ(model->mode(), mode);
    EXPECT_EQ(model->timeString(), time);
    EXPECT_EQ(log().count(QStringLiteral("pomodoro: startQueuedPhase ignored")), ignored + 1);
}

TEST_F(PomodoroTest, LiveActivityFollowsTheStatus)
{
    model->start(25, Phase::focus);
    EXPECT_TRUE(pomodoroActivityShown());
    int changes = 0;
    QObject::connect(&activities, &LiveActivityCenter::currentChanged, &observer, [&changes] { ++changes; });
    clock.advanceSeconds(30);
    EXPECT_EQ(changes, 0) << "ticking never changes the current activity";
    model->pause();
    EXPECT_TRUE(pomodoroActivityShown());
    model->stop();
    EXPECT_FALSE(pomodoroActivityShown());
}

TEST_F(PomodoroTest, TimeAsleepCountsAndATimerThatFiresLateCatchesUp)
{
    model->start(25, Phase::focus);
    // Ten minutes asleep: the timers did not run, the block did.
    clock.sleep(600 * 1000);
    clock.advance(PomodoroModel::kTickMs);
    EXPECT_EQ(model->timeString(), QStringLiteral("14:59"));
}

// A block in every mode, with the wall clock set an hour back or forward six seconds in: the
// block runs on as if nothing happened, and what is stored keeps wall-clock dates.
TEST_F(PomodoroTest, AClockSetBackOrForwardMovesNoBlock)
{
    settings.setCustomTimerMinutes(10);
    for (const qint64 shiftSecs : {-3600, 3600}) {
        for (const Mode mode : PomodoroModel::allModes()) {
            SCOPED_TRACE(PomodoroModel::rawValue(mode).toStdString() + (shiftSecs < 0 ? " set back" : " set forward"));
            model->selectMode(mode);
            model->start(model->minutes(mode), PomodoroModel::isBreak(mode) ? Phase::shortBreak : Phase::focus);
            const double length = model->total();
            const qsizetype sessionsBefore = model->sessionsToday().size();
            const int endsBefore = timerFinishedPosts;
            clock.advanceSeconds(6);
            clock.setWallTime(clock.now().addSecs(shiftSecs));
            clock.advance(PomodoroModel::kTickMs);
            EXPECT_DOUBLE_EQ(model->remaining(), length - 7);
            EXPECT_EQ(model->status(), Status::running);
            EXPECT_EQ(timerFinishedPosts, endsBefore) << "not ended by the clock";

            // A pause and a skip read the same time left.
            clock.advanceSeconds(53);
            model->pause();
            EXPECT_DOUBLE_EQ(model->remaining(), length - 60);
            clock.setWallTime(clock.now().addSecs(-shiftSecs));
            model->resume();
            clock.advanceSeconds(60);
            const QDateTime wallAtEnd = clock.now().addSecs(static_cast<qint64>(model->remaining()));
            EXPECT_DOUBLE_EQ(model->remaining(), length - 120);

            clock.advanceSeconds(model->remaining() - 0.5);
            EXPECT_EQ(model->status(), Status::running) << "half a second left";
            clock.advanceSeconds(0.5);
            EXPECT_EQ(timerFinishedPosts, endsBefore + 1) << "ends on time, once";
            if (mode == Mode::work) {
                ASSERT_EQ(model->sessionsToday().size(), sessionsBefore + 1);
                EXPECT_EQ(model->sessionsToday().last(), wallAtEnd) << "stored by the wall clock";
            } else {
                EXPECT_EQ(model->sessionsToday().size(), sessionsBefore);
            }
            model->stop();
        }
    }
    EXPECT_EQ(history.days().value(WrappedHistory::key(clock.now())).focusMinutes, 2 * 25);
}

TEST_F(PomodoroTest, TicksLandWhenTheShownSecondChanges)
{
    int ticks = 0;
    QObject::connect(model.get(), &PomodoroModel::remainingChanged, &observer, [&ticks] { ++ticks; });
    model->start(1, Phase::focus);
    ticks = 0;
    // Once a second, on the millisecond the text changes, and not in between.
    struct Step
    {
        qint64 advanceMs;
        const char *shown;
        int ticks;
    };
    const QList<Step> steps = {{999, "01:00", 0}, {1, "00:59", 1}, {9000, "00:50", 10}};
    for (const Step &step : steps) {
        clock.advance(step.advanceMs);
        EXPECT_EQ(model->timeString(), QLatin1String(step.shown)) << step.advanceMs;
        EXPECT_EQ(ticks, step.ticks) << step.advanceMs;
    }
    // A pause mid-second: after resuming, the next tick is due at the next whole second left.
    clock.advance(300);
    model->pause();
    model->resume();
    clock.advance(699);
    EXPECT_EQ(model->timeString(), QStringLiteral("00:50"));
    clock.advance(1);
    EXPECT_EQ(model->timeString(), QStringLiteral("00:49"));
    // And the block ends on its last millisecond, not at a later tick.
    clock.advance(48999);
    EXPECT_EQ(model->timeString(), QStringLiteral("00:01"));
    EXPECT_EQ(model->status(), Status::running);
    clock.advance(1);
    EXPECT_TRUE(model->awaitingChoice());
    EXPECT_EQ(model->phase(), Phase::shortBreak);
}

TEST(PomodoroFormat, TimeStringRoundsUpAndKeepsCountingMinutes)
{
    const QList<std::pair<double, const char *>> table = {
        {0, "00:00"},
        {0.01, "00:01"},
        {59.2, "01:00"},
        {60, "01:00"},
        {1499.5, "25:00"},
        {3599.5, "60:00"},
        {3600, "60:00"},
        {7200, "120:00"},
        {-3, "00:00"},
    };
    for (const auto &[seconds, text] : table)
        EXPECT_EQ(PomodoroModel::formatTime(seconds), QLatin1String(text)) << seconds;
}

TEST(PomodoroFormat, SessionsKeyHasNoLeadingZeros)
{
    EXPECT_EQ(PomodoroModel::sessionsKey(QDate(2026, 3, 7)), QStringLiteral("pomodoro.completed.2026-3-7"));
    EXPECT_EQ(PomodoroModel::sessionsKey(QDate(2026, 12, 31)), QStringLiteral("pomodoro.completed.2026-12-31"));
}

TEST(PomodoroFormat, ModesInOrderWithTitlesAndSymbols)
{
    const QStringList raw = {QStringLiteral("work"), QStringLiteral("shortBreak"), QStringLiteral("longBreak"),
        QStringLiteral("quickTimer"), QStringLiteral("custom")};
    QStringList got;
    for (auto m : PomodoroModel::allModes()) {
        got << PomodoroModel::rawValue(m);
        EXPECT_EQ(PomodoroModel::modeFromRaw(PomodoroModel::rawValue(m)), m);
    }
    EXPECT_EQ(got, raw);
    EXPECT_EQ(PomodoroModel::title(Mode::shortBreak), QStringLiteral("Short Break"));
    EXPECT_EQ(PomodoroModel::symbol(Mode::longBreak), QStringLiteral("leaf.fill"));
    EXPECT_FALSE(PomodoroModel::modeFromRaw(QStringLiteral("Work")));
}
