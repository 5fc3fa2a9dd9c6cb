#pragma once

#include <QObject>

#include <functional>

class Clock;
class ClockTimer;

// The viewer count of a model that polls only while a view shows it: the first viewer starts
// the work at once and a repeating timer; the last one to leave stops the timer. The count
// never goes below 0.
class ViewerTimer final
{
public:
    ViewerTimer(Clock &clock, qint64 intervalMs, QObject *owner, std::function<void()> onFirstViewer,
        std::function<void()> onTick);

    void setActive(bool active);
    [[nodiscard]] int watchers() const { return m_watchers; }
    [[nodiscard]] bool isRunning() const { return m_timer != nullptr; }

private:
    Clock &m_clock;
    qint64 m_intervalMs;
    QObject *m_owner;
    std::function<void()> m_onFirstViewer;
    std::function<void()> m_onTick;
    ClockTimer *m_timer = nullptr;
    int m_watchers = 0;
};
