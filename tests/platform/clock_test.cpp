#include "platform/clock/manual_clock.h"
#include "platform/worker/area_worker.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <thread>

TEST(ManualClock, FiresDueTimersInOrderAndRepeats)
{
    ManualClock clock;
    QObject owner;
    QStringList fired;
    ClockTimer *once = clock.createTimer(&owner);
    ClockTimer *tick = clock.createTimer(&owner);
    tick->setSingleShot(false);
    QObject::connect(
        once, &ClockTimer::timeout, &owner, [&] { fired << QStringLiteral("once@%1").arg(clock.monotonicMs()); });
    QObject::connect(
        tick, &ClockTimer::timeout, &owner, [&] { fired << QStringLiteral("tick@%1").arg(clock.monotonicMs()); });
    once->start(600);
    tick->start(250);
    clock.advance(1000);
    EXPECT_EQ(fired, QStringList({"tick@250", "tick@500", "once@600", "tick@750", "tick@1000"}));
    EXPECT_FALSE(once->isActive());
    EXPECT_TRUE(tick->isActive());
    tick->stop();
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(ManualClock, RestartPostponesAndDeletedTimersNeverFire)
{
    ManualClock clock;
    int fired = 0;
    auto *owner = new QObject;
    ClockTimer *t = clock.createTimer(owner);
    QObject::connect(t, &ClockTimer::timeout, [&] { ++fired; });
    t->start(300);
    clock.advance(200);
    t->start(300); // restarts from now
    clock.advance(200);
    EXPECT_EQ(fired, 0);
    clock.advance(100);
    EXPECT_EQ(fired, 1);
    t->start(100);
    delete owner;
    clock.advance(500);
    EXPECT_EQ(fired, 1);
}

TEST(ManualClock, WallJumpLeavesMonotonicAlone)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(23, 59)));
    clock.advance(30'000);
    const qint64 mono = clock.monotonicMs();
    clock.setWallTime(QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
    EXPECT_EQ(clock.monotonicMs(), mono);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
    clock.advance(1000);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 3), QTime(8, 0, 1)));
}

// Code under test reads the time on its workers while the test moves it on (a race the thread
// sanitizer build shows without the clock's lock).
TEST(ManualClock, TimeReadOnAnotherThreadWhileTheTestAdvancesIt)
{
    ManualClock clock;
    const QDateTime start = clock.now();
    std::atomic<bool> reading = false;
    std::atomic<bool> stop = false;
    qint64 last = 0;
    bool backwards = false;
    std::thread reader([&] {
        while (!stop.load()) {
            const qint64 at = start.msecsTo(clock.now());
            backwards = backwards || at < last || clock.monotonicMs() < at;
            last = at;
            reading = true;
        }
    });
    while (!reading.load())
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i)
        clock.advance(1);
    stop = true;
    reader.join();
    EXPECT_FALSE(backwards);
    EXPECT_LE(last, 2000);
    EXPECT_EQ(clock.now(), start.addMSecs(2000));
}

TEST(AreaWorker, RunsJobsInOrderOnItsThreadAndDeliversToTheReceiversThread)
{
    AreaWorker worker(QStringLiteral("com.halvardon.velmora.test"));
    QObject receiver;
    QStringList order;
    QThread *jobThread = nullptr;
    worker.post([&] { order << QStringLiteral("a"); });
    worker.run<int>(
        [&] {
            jobThread = QThread::currentThread();
            order << QStringLiteral("b");
            return 42;
        },
        &receiver,
        [&](int value) {
            EXPECT_EQ(QThread::currentThread(), receiver.thread());
            order << QStringLiteral("done %1").arg(value);
        });
    worker.drain();
    EXPECT_EQ(jobThread, worker.thread());
    EXPECT_EQ(worker.thread()->objectName(), QStringLiteral("com.halvardon.velmora.test"));
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QStringList({"a", "b", "done 42"}));
}

// The receiver goes while its job runs, and again after the job and before the result is
// handled; a receiver on another thread still hears its result.
TEST(AreaWorker, ReceiversDeletedWhileTheirJobsRunHearNothing)
{
    AreaWorker worker(QStringLiteral("com.halvardon.velmora.test"));
    int delivered = 0;
    for (int i = 0; i < 200; ++i) {
        auto *receiver = new QObject;
        std::binary_semaphore gone(0);
        worker.run<int>(
            [&gone, i] {
                if (i % 2 == 0)
                    gone.acquire();
                return i;
            },
            receiver, [&](int) { ++delivered; });
        delete receiver;
        gone.release();
        worker.drain();
    }
    worker.drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);

    QThread other;
    other.start();
    QObject elsewhere;
    elsewhere.moveToThread(&other);
    std::atomic<QThread *> heardOn = nullptr;
    worker.run<int>([] { return 7; }, &elsewhere, [&](int) { heardOn = QThread::currentThread(); });
    worker.drain();
    EXPECT_TRUE(testenv::waitUntil([&] { return heardOn.load() != nullptr; }));
    EXPECT_EQ(heardOn.load(), &other);
    other.quit();
    other.wait();
}

TEST(AreaWorker, NothingIsDeliveredToAReceiverThatIsGone)
{
    AreaWorker worker(QStringLiteral("com.halvardon.velmora.test"));
    bool delivered = false;
    auto *receiver = new QObject;
    worker.run<int>([] { return 1; }, receiver, [&](int) { delivered = true; });
    worker.drain();
    delete receiver;
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}
