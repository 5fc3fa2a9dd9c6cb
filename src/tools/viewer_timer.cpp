#include "tools/viewer_timer.h"

#include "platform/clock/clock.h"

#include <algorithm>

ViewerTimer::ViewerTimer(
    Clock &clock, qint64 intervalMs, QObject *owner, std::function<void()> onFirstViewer, std::function<void()> onTick)
    : m_clock(clock)
    , m_intervalMs(intervalMs)
    , m_owner(owner)
    , m_onFirstViewer(std::move(onFirstViewer))
    , m_onTick(std::move(onTick))
{ }

void ViewerTimer::setActive(bool active)
{
    const int count = m_watchers + (active ? 1 : -1);
    m_watchers = std::max(count, 0);
    if (count < 1) {
        delete m_timer;
        m_timer = nullptr;
        return;
    }
    if (m_timer)
        return;
    m_onFirstViewer();
    m_timer = m_clock.createTimer(m_owner);
    m_timer->setSingleShot(false);
    QObject::connect(m_timer, &ClockTimer::timeout, m_owner, [this] { m_onTick(); });
    m_timer->start(m_intervalMs);
}
