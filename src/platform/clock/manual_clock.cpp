#include "platform/clock/manual_clock.h"

class ManualClockTimer final : public ClockTimer
{
public:
    ManualClockTimer(ManualClock *clock, QObject *parent)
        : ClockTimer(parent)
        , m_clock(clock)
    { }
    ~ManualClockTimer() override
    {
        if (m_clock)
            m_clock->forget(this);
    }
    void start() override
    {
        if (auto *e = m_clock->entryFor(this)) {
            e->due = m_clock->monotonicMs() + qMax<qint64>(0, interval());
            e->active = true;
        }
    }
    void stop() override
    {
        if (auto *e = m_clock->entryFor(this))
            e->active = false;
    }
    [[nodiscard]] bool isActive() const override
    {
        const auto *e = m_clock->entryFor(this);
        return e && e->active;
    }
    void fire() { emit timeout(); }
    void detach() { m_clock = nullptr; }

private:
    ManualClock *m_clock;
};

ManualClock::ManualClock(QDateTime start)
    : m_wallBase(std::move(start))
{ }

ManualClock::~ManualClock()
{
    for (auto &e : m_entries)
        if (e.timer)
            static_cast<ManualClockTimer *>(e.timer.data())->detach();
}

QDateTime ManualClock::now() const
{
    const std::lock_guard lock(m_timeLock);
    return m_wallBase.addMSecs(m_monotonic);
}

qint64 ManualClock::monotonicMs() const
{
    const std::lock_guard lock(m_timeLock);
    return m_monotonic;
}

qint64 ManualClock::bootTimeMs() const
{
    const std::lock_guard lock(m_timeLock);
    return m_monotonic + m_asleep;
}

void ManualClock::setMonotonic(qint64 ms)
{
    const std::lock_guard lock(m_timeLock);
    m_monotonic = ms;
}

ClockTimer *ManualClock::createTimer(QObject *parent)
{
    auto *timer = new ManualClockTimer(this, parent);
    m_entries.append({timer, 0, false});
    return timer;
}

ManualClock::Entry *ManualClock::entryFor(const ClockTimer *timer)
{
    for (auto &e : m_entries)
        if (e.timer == timer)
            return &e;
    return nullptr;
}

void ManualClock::forget(const ClockTimer *timer)
{
    for (auto &e : m_entries)
        if (e.timer == timer || e.timer.isNull())
            e.active = false;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = monotonicMs() + qMax<qint64>(0, ms);
    for (;;) {
        // Earliest due timer, in creation order among equals.
        int best = -1;
        for (int i = 0; i < m_entries.size(); ++i) {
            const Entry &e = m_entries.at(i);
            if (!e.active || e.timer.isNull() || e.due > target)
                continue;
            if (best < 0 || e.due < m_entries.at(best).due)
                best = i;
        }
        if (best < 0)
            break;
        Entry &e = m_entries[best];
        setMonotonic(qMax(monotonicMs(), e.due));
        QPointer<ClockTimer> timer = e.timer;
        if (timer->isSingleShot())
            e.active = false;
        else
            e.due += qMax<qint64>(1, timer->interval());
        static_cast<ManualClockTimer *>(timer.data())->fire();
    }
    setMonotonic(target);
}

void ManualClock::setWallTime(const QDateTime &wall)
{
    const std::lock_guard lock(m_timeLock);
    m_wallBase = wall.addMSecs(-m_monotonic);
}

void ManualClock::sleep(qint64 ms)
{
    const std::lock_guard lock(m_timeLock);
    m_asleep += qMax<qint64>(0, ms);
    m_wallBase = m_wallBase.addMSecs(qMax<qint64>(0, ms));
}

int ManualClock::activeTimerCount() const
{
    int n = 0;
    for (const auto &e : m_entries)
        n += (e.active && !e.timer.isNull()) ? 1 : 0;
    return n;
}
