#pragma once

#include "platform/clock/clock.h"

#include <QList>
#include <QPointer>

// A clock for tests: time moves only when advance() is called, firing due timers in order.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ~ManualClock() override;

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] qint64 monotonicMs() const override { return m_monotonic; }
    [[nodiscard]] qint64 bootTimeMs() const override { return m_monotonic + m_asleep; }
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

    QDateTime m_wallBase;
    qint64 m_monotonic = 0;
    qint64 m_asleep = 0;
    QList<Entry> m_entries;
};
