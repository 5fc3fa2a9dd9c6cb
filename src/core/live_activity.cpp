#include "core/live_activity.h"

#include "platform/clock/clock.h"

LiveActivityCenter::LiveActivityCenter(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_flashTimer = m_clock.createTimer(this);
    m_flashTimer->setSingleShot(true);
    connect(m_flashTimer, &ClockTimer::timeout, this, [this] {
        m_activities[static_cast<int>(Source::flash)].reset();
        recompute();
    });
}

std::optional<LiveActivity> LiveActivityCenter::entry(Source source) const
{
    return m_activities[static_cast<int>(source)];
}

void LiveActivityCenter::setEntry(Source source, std::optional<LiveActivity> activity)
{
    m_activities[static_cast<int>(source)] = std::move(activity);
}

void LiveActivityCenter::recompute()
{
    std::optional<LiveActivity> candidate;
    for (const auto &slot : m_activities) {
        if (slot) {
            candidate = slot;
            break;
        }
    }
    if (candidate == m_current)
        return;
    m_current = std::move(candidate);
    emit currentChanged();
}

void LiveActivityCenter::flash(const LiveActivity &activity, double seconds)
{
    m_flashTimer->stop();
    m_activities[static_cast<int>(Source::flash)] = activity;
    recompute();
    m_flashTimer->start(static_cast<qint64>(seconds * 1000.0 + 0.5));
}
