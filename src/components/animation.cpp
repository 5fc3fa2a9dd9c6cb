/*
 * Runs animated values from one shared frame timer. An Animated registers with the Ticker when it
 * starts and is stepped each frame until its step() returns false or it is stopped; the timer runs
 * only while something is registered. Springs, linear moves and plain frame callbacks differ only
 * in their step. A step may call back into code that starts, stops or destroys animations, so the
 * list is handled with care during a frame.
 */
#include "components/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Anim {

namespace {
bool g_disabled = false;
// Divides the time of live frames: at 4, a frame of 16 ms moves the animations on by 4 ms.
// advance() does not apply it.
double g_slowFactor = 1.0;
// A frame longer than this (a stalled event loop) is not simulated in full.
constexpr double kMaxFrameSeconds = 0.1;
// Substep of the spring integration, small enough for the stiffest token.
constexpr double kSpringSubstep = 1.0 / 480.0;
} // namespace

void setDisabled(bool disabled)
{
    g_disabled = disabled;
}

bool disabled()
{
    return g_disabled;
}

void setSlowFactor(double factor)
{
    // Zero or a negative factor falls back to normal speed, since onFrame() divides by it.
    g_slowFactor = factor > 0 ? factor : 1.0;
}

double slowFactor()
{
    return g_slowFactor;
}

// Unregisters first, so the ticker is not left with a pointer to a destroyed object.
Animated::~Animated()
{
    stopTicking();
}

void Animated::startTicking()
{
    if (m_ticking)
        return;
    m_ticking = true;
    // Limits the first step to one frame, as the animation may have started well after the last
    // frame was timed.
    m_fresh = true;
    Ticker::instance().add(this);
}

void Animated::stopTicking()
{
    if (!m_ticking)
        return;
    m_ticking = false;
    Ticker::instance().remove(this);
}

Ticker &Ticker::instance()
{
    static Ticker *ticker = new Ticker; // lives for the process; never destroyed mid-frame
    return *ticker;
}

Ticker::Ticker()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &Ticker::onFrame);
    m_clock.start();
}

int Ticker::activeCount() const
{
    // Slots emptied during a frame are null until the frame ends and are not counted.
    return int(std::count_if(m_active.begin(), m_active.end(), [](Animated *a) { return a; }));
}

void Ticker::add(Animated *animated)
{
    m_active.push_back(animated);
    if (!m_timer.isActive()) {
        // Restarts the time base, so the idle time before this animation is not counted as a
        // frame.
        m_lastMs = m_clock.elapsed();
        m_timer.start();
    }
}

void Ticker::remove(Animated *animated)
{
    auto it = std::find(m_active.begin(), m_active.end(), animated);
    if (it == m_active.end())
        return;
    // Erasing during a frame would shift the entries that stepAll() is walking by index.
    if (m_stepping)
        *it = nullptr; // compacted after the frame
    else
        m_active.erase(it);
    if (!m_stepping && m_active.empty())
        m_timer.stop();
}

void Ticker::onFrame()
{
    const qint64 now = m_clock.elapsed();
    const double seconds = std::min(double(now - m_lastMs) / 1000.0, kMaxFrameSeconds);
    m_lastMs = now;
    stepAll(seconds / g_slowFactor);
}

// Drives the animations by hand and stops early once none is left. With a frame of 16 ms, 0.04 s
// is taken as 0.016, 0.016 and 0.008.
void Ticker::advance(double seconds)
{
    // Long jumps are taken in frame-sized steps so springs integrate as they would live.
    const double frame = kFrameMs / 1000.0;
    while (seconds > 0 && activeCount() > 0) {
        const double dt = std::min(seconds, frame);
        stepAll(dt);
        seconds -= dt;
    }
}

void Ticker::stepAll(double seconds)
{
    m_stepping = true;
    // Animations started during this frame are appended and first stepped next frame.
    const size_t count = m_active.size();
    for (size_t i = 0; i < count; ++i) {
        Animated *a = m_active[i];
        if (!a)
            continue;
        const double dt = a->m_fresh ? std::min(seconds, kFrameMs / 1000.0) : seconds;
        a->m_fresh = false;
        // The step may have stopped or even destroyed the animation. Its slot is then null, and
        // the pointer must not be used again.
        if (!a->step(dt) && m_active[i] == a) {
            a->m_ticking = false;
            m_active[i] = nullptr;
        }
    }
    m_stepping = false;
    std::erase(m_active, nullptr);
    if (m_active.empty())
        m_timer.stop();
}

SpringValue::SpringValue(NotchTheme::Spring spring, double initial, std::function<void()> onUpdate)
    : m_spring(spring)
    , m_value(initial)
    , m_target(initial)
    , m_onUpdate(std::move(onUpdate))
{ }

SpringValue::~SpringValue() = default;

// A running spring keeps its velocity when it gets a new target, so it bends towards it without a
// jolt. With animation disabled the value is set at once.
void SpringValue::setTarget(double target)
{
    if (target == m_target && !isTicking() && m_value == target)
        return;
    if (disabled()) {
        snapTo(target);
        return;
    }
    // The distance to cover sets the rest tolerance in step(). The floor keeps that tolerance
    // above zero when the target equals the current value.
    m_span = std::max(std::abs(target - m_value), 1e-3);
    m_target = target;
    startTicking();
}

void SpringValue::snapTo(double value)
{
    stopTicking();
    const bool changed = m_value != value;
    m_value = m_target = value;
    m_velocity = 0;
    if (changed && m_onUpdate)
        m_onUpdate();
}

bool SpringValue::step(double seconds)
{
    const double omega = 2 * std::numbers::pi / std::max(m_spring.response, 1e-3);
    const double stiffness = omega * omega;
    const double damping = 2 * m_spring.dampingFraction * omega;
    while (seconds > 0) {
        const double h = std::min(seconds, kSpringSubstep);
        const double accel = -stiffness * (m_value - m_target) - damping * m_velocity;
        // The velocity is updated first and the new one moves the value; this order keeps the
        // oscillation from gaining energy as the plain Euler step would.
        m_velocity += accel * h;
        m_value += m_velocity * h;
        seconds -= h;
    }
    // For a move from 0 to 200 the spring rests within 0.2 of the target at a speed below 2 per
    // second. It then lands exactly on the target.
    const double eps = m_span * 1e-3;
    const bool atRest = std::abs(m_value - m_target) < eps && std::abs(m_velocity) < eps * 10;
    if (atRest) {
        m_value = m_target;
        m_velocity = 0;
    }
    if (m_onUpdate)
        m_onUpdate();
    return !atRest;
}

LinearValue::LinearValue(double durationSeconds, double initial, std::function<void()> onUpdate)
    : m_duration(durationSeconds)
    , m_value(initial)
    , m_from(initial)
    , m_target(initial)
    , m_onUpdate(std::move(onUpdate))
{ }

LinearValue::~LinearValue() = default;

void LinearValue::setTarget(double target)
{
    // Asking again for the target already being approached does not restart the move.
    if (target == m_target)
        return;
    if (disabled() || m_duration <= 0) {
        snapTo(target);
        return;
    }
    // A new target takes the full duration from wherever the value is: turned back at 25 on the
    // way from 0 to 100, it spends the whole duration going from 25 to 0.
    m_from = m_value;
    m_target = target;
    m_elapsed = 0;
    startTicking();
}

void LinearValue::snapTo(double value)
{
    stopTicking();
    const bool changed = m_value != value;
    m_value = m_from = m_target = value;
    if (changed && m_onUpdate)
        m_onUpdate();
}

bool LinearValue::step(double seconds)
{
    m_elapsed += seconds;
    const double t = std::min(m_elapsed / m_duration, 1.0);
    m_value = m_from + (m_target - m_from) * t;
    if (m_onUpdate)
        m_onUpdate();
    return t < 1.0;
}

FrameCallback::FrameCallback(std::function<bool(double)> onFrame)
    : m_onFrame(std::move(onFrame))
{ }

FrameCallback::~FrameCallback() = default;

bool FrameCallback::step(double seconds)
{
    // An empty callback returns false, so the ticker drops it after one frame.
    return m_onFrame && m_onFrame(seconds);
}

} // namespace Anim
