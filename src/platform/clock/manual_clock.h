#pragma once

#include "platform/clock/clock.h"

#include <QList>
#include <QPointer>

#include <mutex>

// A clock for tests: time moves only when advance() is called, firing due timers in order.
// The time may be read from any thread, as the real clock can (code under test reads it on its
// workers); timers and moving the time belong to the test's thread.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ~ManualClock() override;

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] qint64 monotonicMs() const override;
    [[nodiscard]] qint64 bootTimeMs() const override;
    [[nodiscard]] ClockTimer *createTimer(QObject *parent) override;

    // Moves both clocks forward, firing every timer that falls due on the way.
    void advance(qint64 ms);
    void advanceSeconds(double seconds) { advance(static_cast<qint64>(seconds * 1000.0 + 0.5)); }
    // Sets the wall clock without moving the monotonic one (a jump, as after sleep).
    void setWallTime(const QDateTime &wall);
    // A sleep of the machine: the wall and boot clocks move on, the monotonic one and timers do not.
    void sleep(qint64 ms);
    [[nodiscard]] int activeTimerCount() const;

private:
    friend class ManualClockTimer;
    struct Entry
    {
        QPointer<ClockTimer> timer;
        qint64 due = 0;
        bool active = false;
    };
    Entry *entryFor(const ClockTimer *timer);
    void forget(const ClockTimer *timer);
    void setMonotonic(qint64 ms);

    mutable std::mutex m_timeLock; // guards the three times below
    QDateTime m_wallBase;
    qint64 m_monotonic = 0;
    qint64 m_asleep = 0;
    QList<Entry> m_entries;
};
