#include "components/pulse.h"

#include "components/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Anim {

namespace {

// Share of the way from the floor to full opacity: a cosine that starts at 1.
double wave(const Pulse::Shape &shape, double seconds)
{
    return 0.5 + 0.5 * std::cos(2 * std::numbers::pi * seconds / shape.periodSeconds);
}

int topLevel(const Pulse::Shape &shape)
{
    return std::max(shape.levels, 2) - 1;
}

} // namespace

Pulse::Pulse(Shape shape, std::function<void()> onChange, QObject *parent)
    : QObject(parent)
    , m_shape(shape)
    , m_onChange(std::move(onChange))
    , m_changes(changeTimes(shape))
    , m_level(topLevel(shape))
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire a little early, before the crossing: that would cost a wake-up
    // that changes nothing and another one right after.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Pulse::onTimer);
}

int Pulse::levelAt(const Shape &shape, double seconds)
{
    return int(std::lround(wave(shape, seconds) * topLevel(shape)));
}

double Pulse::levelOpacity(const Shape &shape, int level)
{
    return shape.floor + (1 - shape.floor) * double(level) / topLevel(shape);
}

std::vector<double> Pulse::changeTimes(const Shape &shape)
{
    // The level changes where the wave crosses a midpoint between two levels: once on the way
    // down and once on the way up.
    std::vector<double> times;
    const int top = topLevel(shape);
    for (int k = 0; k < top; ++k) {
        const double boundary = (k + 0.5) / top;
        const double down = std::acos(2 * boundary - 1) / (2 * std::numbers::pi) * shape.periodSeconds;
        times.push_back(down);
        times.push_back(shape.periodSeconds - down);
    }
    std::sort(times.begin(), times.end());
    return times;
}

double Pulse::opacity() const
{
    return levelOpacity(m_shape, m_level);
}

void Pulse::start()
{
    if (m_running)
        return;
    m_running = true;
    m_level = topLevel(m_shape);
    if (Anim::disabled())
        return; // tests and screenshots: a still, full glyph
    m_clock.start();
    scheduleNext();
}

void Pulse::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    if (m_level != topLevel(m_shape)) {
        m_level = topLevel(m_shape);
        if (m_onChange)
            m_onChange();
    }
}

void Pulse::onTimer()
{
    const int level = levelAt(m_shape, double(m_clock.elapsed()) / 1000.0 / Anim::slowFactor());
    if (level != m_level) {
        m_level = level;
        if (m_onChange)
            m_onChange();
    }
    scheduleNext();
}

void Pulse::scheduleNext()
{
    const double period = m_shape.periodSeconds;
    const double now = double(m_clock.elapsed()) / 1000.0 / Anim::slowFactor();
    const double into = std::fmod(now, period);
    // The first change after now, in this period or at the start of the next.
    auto next = std::upper_bound(m_changes.begin(), m_changes.end(), into + 1e-4);
    const double due = next != m_changes.end() ? *next : period + m_changes.front();
    const double wait = (due - into) * Anim::slowFactor();
    // Land just after the crossing, so the level read then is the new one.
    m_timer.start(std::max(1, int(std::ceil(wait * 1000.0)) + 1));
}

} // namespace Anim
