/*
 * Measures elapsed time as the finished segments plus the running one, which is read from the boot
 * clock. Each tick works out the whole sum afresh, so a late or lost tick costs no time. Starting,
 * pausing and resetting also update the stopwatch's entry among the live activities.
 */
#include "focus/stopwatch_model.h"

#include "core/live_activity.h"
#include "platform/clock/clock.h"

#include <cmath>

StopwatchModel::StopwatchModel(Clock &clock, LiveActivityCenter &activities, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_activities(activities)
{
    m_timer = m_clock.createTimer(this);
    m_timer->setSingleShot(false);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &ClockTimer::timeout, this, &StopwatchModel::tick);
}

void StopwatchModel::start()
{
    if (m_isRunning)
        return;
    // m_accumulated is left alone, so a start after a pause goes on from the paused time.
    m_segmentStartMs = m_clock.bootTimeMs();
    m_isRunning = true;
    m_timer->start();
    publish();
    emit stateChanged();
}

void StopwatchModel::tick()
{
    if (!m_isRunning || !m_segmentStartMs)
        return;
    // Measured on the boot clock: a wall clock set back or forward changes nothing, and time
    // asleep still counts.
    const double segment = std::max<qint64>(0, m_clock.bootTimeMs() - *m_segmentStartMs) / 1000.0;
    // With 2.5 s accumulated and a segment begun 1200 ms ago this gives 3.7.
    m_elapsed = m_accumulated + segment;
    emit elapsedChanged();
}

void StopwatchModel::pause()
{
    if (!m_isRunning)
        return;
    // Takes in the time since the last tick. It must run before the flag and the segment start are
    // cleared, or tick() would return early and that time would be lost.
    tick();
    m_accumulated = m_elapsed;
    m_segmentStartMs.reset();
    m_isRunning = false;
    m_timer->stop();
    publish();
    emit stateChanged();
}

void StopwatchModel::reset()
{
    m_timer->stop();
    m_isRunning = false;
    m_elapsed = 0;
    m_accumulated = 0;
    m_lapAnchor = 0;
    m_laps.clear();
    m_segmentStartMs.reset();
    // Comes after the fields are cleared: with no run and zero elapsed, publish() removes the
    // entry.
    publish();
    emit elapsedChanged();
    emit stateChanged();
}

void StopwatchModel::publish()
{
    // A paused stopwatch keeps its entry through its elapsed time; a fresh start, still at 0, has
    // it through m_isRunning.
    if (m_isRunning || m_elapsed > 0)
        m_activities.setEntry(LiveActivityCenter::Source::stopwatch, LiveActivity(Activity::Stopwatch {}));
    else
        m_activities.setEntry(LiveActivityCenter::Source::stopwatch, std::nullopt);
    m_activities.recompute();
}

QString StopwatchModel::format(double seconds)
{
    if (seconds >= 3600) {
        const qint64 s = static_cast<qint64>(seconds);
        return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
    }
    // 75.38 s becomes 753 tenths: 753 / 600 is 1 minute, 75 % 60 is 15 seconds and 753 % 10 is 3,
    // so "01:15.3".
    const qint64 t = std::max<qint64>(0, static_cast<qint64>(std::floor(seconds * 10.0)));
    return QString::asprintf("%02lld:%02lld.%lld", t / 600, (t / 10) % 60, t % 10);
}

QString StopwatchModel::compactFormat(double seconds)
{
    const qint64 s = std::max<qint64>(0, static_cast<qint64>(seconds));
    if (s < 3600)
        return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}
