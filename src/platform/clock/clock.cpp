#include "platform/clock/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <time.h>

namespace {

class QtClockTimer final : public ClockTimer
{
public:
    explicit QtClockTimer(QObject *parent)
        : ClockTimer(parent)
        , m_timer(new QTimer(this)) // a child: moving this timer to a thread takes it along
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, [this] { emit timeout(); });
    }
    void start() override
    {
        m_timer->setSingleShot(isSingleShot());
        m_timer->start(static_cast<int>(qBound<qint64>(0, interval(), qint64(INT_MAX))));
    }
    void stop() override { m_timer->stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer *m_timer;
};

class SystemClock final : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
    [[nodiscard]] qint64 epochMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    [[nodiscard]] qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    [[nodiscard]] qint64 bootTimeMs() const override
    {
        timespec ts {};
        ::clock_gettime(CLOCK_BOOTTIME, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    [[nodiscard]] ClockTimer *createTimer(QObject *parent) override { return new QtClockTimer(parent); }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

Clock &Clock::system()
{
    // Never destroyed: the stores' save that runs while exit() ends the process may read it.
    static auto *const clock = new SystemClock;
    return *clock;
}
