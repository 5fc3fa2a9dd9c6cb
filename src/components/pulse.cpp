#include "components/pulse.h"

#include "components/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Anim {

PulseGrid::PulseGrid(double stepMs, qint64 startMs)
    : m_stepMs(std::max(1.0, stepMs))
    , m_anchorMs(startMs)
{ }

double PulseGrid::dueMs(qint64 step) const
{
    return double(m_anchorMs) + double(step - m_anchorStep) * m_stepMs;
}

bool PulseGrid::onBeatStep(qint64 step) const
{
    return m_beatSteps > 0 && step > m_anchorStep && (step - m_anchorStep) % m_beatSteps == 0;
}

qint64 PulseGrid::nextWakeMs() const
{
    const qint64 next = m_step + 1;
    double due = dueMs(next);
    if (onBeatStep(next))
        due += double(kBeatSlackMs);
    // Just after the step, so the step read then is the new one.
    return qint64(std::ceil(due)) + 1;
}

bool PulseGrid::onTimer(qint64 nowMs)
{
    const qint64 reached = m_anchorStep + qint64(std::floor(double(nowMs - m_anchorMs) / m_stepMs));
    if (reached <= m_step)
        return false;
    // A beat's step went by without its beat: the timer keeps every step until beats return.
    for (qint64 s = m_step + 1; s <= reached && m_beatSteps > 0; ++s) {
        if (onBeatStep(s))
            m_beatSteps = 0;
    }
    m_step = reached;
    return true;
}

bool PulseGrid::onBeat(qint64 nowMs)
{
    const qint64 steps = std::llround(double(nowMs - m_anchorMs) / m_stepMs);
    // A second call in the same instant (or a clock gone back) is no new beat.
    if (steps <= 0)
        return false;
    // The spacing counts once the grid was set by a beat; the pulse's own start is no beat.
    m_beatSteps = m_anchorIsBeat ? steps : 0;
    m_anchorStep += steps;
    m_anchorMs = nowMs;
    m_anchorIsBeat = true;
    if (m_anchorStep <= m_step)
        return false; // a late beat whose step the timer already took
    m_step = m_anchorStep;
    return true;
}

Pulse::Pulse(Shape shape, std::function<void()> onChange, QObject *parent)
    : QObject(parent)
    , m_shape(shape)
    , m_onChange(std::move(onChange))
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire early, before the step: a wake-up that changes nothing.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_grid.onTimer(nowMs()))
            take(m_grid.step());
        scheduleNext();
    });
}

double Pulse::stepOpacity(const Shape &shape, qint64 step)
{
    const qint64 n = std::max(2, shape.stepsPerCycle);
    const qint64 into = ((step % n) + n) % n;
    // Eased both ways: a cosine from full down to the floor and back.
    const double wave = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * double(into) / double(n));
    return shape.floor + (1 - shape.floor) * wave;
}

int Pulse::stepMs() const
{
    return int(std::lround(m_shape.cycleSeconds * 1000.0 / std::max(2, m_shape.stepsPerCycle)));
}

qint64 Pulse::nowMs() const
{
    return m_clock.elapsed();
}

void Pulse::start()
{
    if (m_running)
        return;
    m_running = true;
    m_step = 0;
    if (Anim::disabled())
        return; // tests and screenshots: a still, full glyph
    m_clock.start();
    m_grid = PulseGrid(stepMs() * Anim::slowFactor(), 0);
    scheduleNext();
}

void Pulse::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    take(0);
}

void Pulse::beat()
{
    if (!m_running || !m_clock.isValid())
        return;
    if (m_grid.onBeat(nowMs()))
        take(m_grid.step());
    scheduleNext();
}

void Pulse::take(qint64 step)
{
    const double before = opacity();
    m_step = step;
    // A step that lands on the same opacity (a stall of a whole breath) draws nothing new.
    if (opacity() != before && m_onChange)
        m_onChange();
}

void Pulse::scheduleNext()
{
    const qint64 wait = m_grid.nextWakeMs() - nowMs();
    m_timer.start(int(std::clamp<qint64>(wait, 1, 60000)));
}

} // namespace Anim
