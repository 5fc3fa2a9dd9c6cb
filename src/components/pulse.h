#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace Anim {

// When a pulse steps, in milliseconds and without timers: what a wake-up at a given moment
// shows, and when the next one is due. The steps lie on an even grid. A caller with a clock of
// its own (a timer's seconds) beats: each beat takes the step due then and pulls the grid into
// phase with it, and once two beats have told their spacing the pulse's own timer leaves the
// steps they bring to them, waiting a little past each in case a beat fails to come.
class PulseGrid
{
public:
    // How long past a beat's step the pulse's own timer waits for it.
    static constexpr qint64 kBeatSlackMs = 40;

    PulseGrid(double stepMs, qint64 startMs);

    // The pulse's own timer at nowMs; true when the shown step moved.
    bool onTimer(qint64 nowMs);
    // The caller's beat at nowMs; true when the shown step moved.
    bool onBeat(qint64 nowMs);

    [[nodiscard]] qint64 step() const { return m_step; }
    // Steps between two beats, 0 while no beats keep time.
    [[nodiscard]] qint64 beatSteps() const { return m_beatSteps; }
    // When the pulse's own timer next has to wake.
    [[nodiscard]] qint64 nextWakeMs() const;

private:
    [[nodiscard]] double dueMs(qint64 step) const;
    [[nodiscard]] bool onBeatStep(qint64 step) const;

    double m_stepMs;
    qint64 m_anchorMs;
    qint64 m_anchorStep = 0;
    bool m_anchorIsBeat = false;
    qint64 m_beatSteps = 0;
    qint64 m_step = 0;
};

// A repeating breath of opacity, from 1 down to a floor and back, eased in and out and told in
// a few steps on an even grid of time. It does not ride the frame ticker: a timer is set for the
// next step and the callback runs only when the opacity changes, so a glyph that breathes for an
// hour costs a few small repaints a second and nothing in between.
class Pulse final : public QObject
{
    Q_OBJECT
public:
    struct Shape
    {
        double cycleSeconds = 2.0;
        double floor = 0.4; // opacity at the bottom of the breath
        int stepsPerCycle = 8; // steps in one breath, down and back up
    };

    Pulse(Shape shape, std::function<void()> onChange, QObject *parent = nullptr);

    // Starts breathing from full opacity; stopping returns to it.
    void start();
    void stop();
    // A wake-up of the caller's that falls on the grid, such as a timer's seconds tick: the
    // step due now is taken here, and the steps of later beats wait for them.
    void beat();
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] double opacity() const { return stepOpacity(m_shape, m_step); }
    [[nodiscard]] int stepMs() const;

    // The opacity shown at a step of the breath; step 0 is full.
    [[nodiscard]] static double stepOpacity(const Shape &shape, qint64 step);

private:
    void take(qint64 step);
    void scheduleNext();
    [[nodiscard]] qint64 nowMs() const;

    Shape m_shape;
    std::function<void()> m_onChange;
    QTimer m_timer;
    QElapsedTimer m_clock;
    PulseGrid m_grid {250, 0};
    qint64 m_step = 0;
    bool m_running = false;
};

} // namespace Anim
