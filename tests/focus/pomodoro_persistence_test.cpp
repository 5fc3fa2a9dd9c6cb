#include "focus_fixture.h"
#include "platform/session/fake_login_session.h"

#include <QJsonArray>

using Phase = PomodoroModel::Phase;
using Mode = PomodoroModel::Mode;

namespace {
double seconds1970(const QDateTime &d)
{
    return static_cast<double>(d.toMSecsSinceEpoch()) / 1000.0;
}
} // namespace

class PomodoroPersistenceTest : public FocusFixture
{
protected:
    QString todayKey() const { return PomodoroModel::sessionsKey(clock.now().date()); }
};

TEST_F(PomodoroPersistenceTest, LoadingPrefersTheLogThenTheLegacyCount)
{
    const QDate today = clock.now().date();
    const QDateTime t1(today, QTime(8, 15, 30)), t2(today, QTime(9, 40));
    struct Case
    {
        const char *name;
        QJsonValue log;
        QJsonValue count;
        QList<QDateTime> expected;
    };
    const QList<Case> table = {
        {"log", QJsonArray {seconds1970(t1), seconds1970(t2)}, 7, {t1, t2}},
        {"empty log", QJsonArray {}, 3, {}},
        {"malformed log, legacy count", QJsonArray {seconds1970(t1), QStringLiteral("x")}, 3,
            {QDateTime(today, QTime(0, 30)), QDateTime(today, QTime(1, 0)), QDateTime(today, QTime(1, 30))}},
        {"log not an array, legacy count", QStringLiteral("1,2"), 1, {QDateTime(today, QTime(0, 30))}},
        {"nothing", QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Undefined), {}},
        {"zero count", QJsonValue(QJsonValue::Undefined), 0, {}},
        // Entries from another day never count as today's.
        {"yesterday in the log", QJsonArray {seconds1970(t1.addDays(-1)), seconds1970(t2)}, 2, {t2}},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        store.remove(todayKey() + QStringLiteral(".log"));
        store.remove(todayKey());
        if (!c.log.isUndefined())
            store.setValue(todayKey() + QStringLiteral(".log"), c.log);
        if (!c.count.isUndefined())
            store.setValue(todayKey(), c.count);
        makeModel();
        EXPECT_EQ(model->sessionsToday(), c.expected);
    }
}

TEST_F(PomodoroPersistenceTest, SessionsSurviveARestartInBothKeys)
{
    finishWorkBlock();
    const QDateTime first = model->sessionsToday().at(0);
    const QJsonArray log = store.value(todayKey() + QStringLiteral(".log")).toArray();
    ASSERT_EQ(log.size(), 1);
    // Seconds since 1970, unlike the recap history's 2001 epoch.
    EXPECT_DOUBLE_EQ(log.at(0).toDouble(), seconds1970(first));
    EXPECT_EQ(store.value(todayKey()).toInteger(), 1);

    makeModel();
    EXPECT_EQ(model->sessionsToday(), QList<QDateTime> {first});
}

class PomodoroMidnightTest : public FocusFixture
{
protected:
    PomodoroMidnightTest()
        : FocusFixture(QDateTime(QDate(2026, 3, 2), QTime(23, 0)))
    { }
};

TEST_F(PomodoroMidnightTest, ABlockAfterMidnightIsTheNewDaysFirst)
{
    for (int i = 0; i < 3; ++i) {
        finishWorkBlock();
        model->stop();
        model->setMode(Mode::work);
        clock.advanceSeconds(60);
    }
    // Blocks end at 23:25, 23:51 and 00:17.
    EXPECT_EQ(model->sessionsToday().size(), 1);
    EXPECT_EQ(model->mode(), Mode::work);
    const QString newKey = PomodoroModel::sessionsKey(QDate(2026, 3, 3));
    EXPECT_EQ(store.value(newKey + QStringLiteral(".log")).toArray().size(), 1);
    EXPECT_EQ(store.value(newKey).toInteger(), 1);
    EXPECT_EQ(store.value(PomodoroModel::sessionsKey(QDate(2026, 3, 2))).toInteger(), 2);
}

TEST_F(PomodoroMidnightTest, TheShownCountEmptiesAtMidnightWhileIdle)
{
    finishWorkBlock();
    model->stop();
    EXPECT_EQ(model->sessionsToday().size(), 1);
    int signals_ = 0;
    QObject::connect(model.get(), &PomodoroModel::sessionsChanged, &observer, [&] { ++signals_; });
    clock.advanceSeconds(40 * 60);
    EXPECT_TRUE(model->sessionsToday().isEmpty());
    EXPECT_EQ(signals_, 1);
}

TEST_F(PomodoroMidnightTest, TheWakeFromSleepRefreshesTheCountAtOnce)
{
    FakeLoginSession session;
    model->followSleep(session);
    finishWorkBlock();
    model->stop();
    int signals_ = 0;
    QObject::connect(model.get(), &PomodoroModel::sessionsChanged, &observer, [&] { ++signals_; });
    session.sleep();
    clock.sleep(8 * 3600 * 1000);
    EXPECT_EQ(model->sessionsToday().size(), 1) << "nothing changes before the wake";
    session.wake();
    EXPECT_TRUE(model->sessionsToday().isEmpty());
    EXPECT_EQ(signals_, 1);
}

TEST_F(PomodoroMidnightTest, AWakeFromSleepPastMidnightIsNoticedSoon)
{
    finishWorkBlock();
    model->stop();
    // Sleep: the wall clock jumps, monotonic timers did not count the time.
    clock.setWallTime(QDateTime(QDate(2026, 3, 3), QTime(7, 0)));
    clock.advanceSeconds(10 * 60);
    EXPECT_TRUE(model->sessionsToday().isEmpty());
}

class PomodoroShortBlockTest : public FocusFixture
{
};

TEST_F(PomodoroShortBlockTest, FiveSecondBlockEndsWithTheWorkDoneNotification)
{
    model->runFocusBlock(5, 5);
    EXPECT_EQ(model->timeString(), QStringLiteral("00:05"));
    clock.advanceSeconds(5.1);
    EXPECT_TRUE(model->awaitingChoice());
    ASSERT_EQ(notifier.posted().size(), 1);
    EXPECT_EQ(notifier.posted()[0].title, QStringLiteral("Work session done"));
    // The block counts its real length, rounded to whole minutes.
    EXPECT_EQ(history.days().value(WrappedHistory::key(clock.now())), (WrappedHistory::Day {1, 0, 0, 0}));
}
