#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace Anim {

// A repeating breath of opacity, from 1 down to a floor and back, told in a few evenly spaced
// levels. It does not ride the frame ticker: a timer is set for the moment the level next
// changes, and the callback runs only then, so a glyph that breathes for an hour costs a few
// small repaints a second and nothing in between.
class Pulse final : public QObject
{
    Q_OBJECT
public:
    struct Shape
    {
        double periodSeconds = 1.2;
        double floor = 0.35; // opacity at the bottom of the breath
        int levels = 6; // distinct opacities drawn, the floor and 1 included
    };

    Pulse(Shape shape, std::function<void()> onChange, QObject *parent = nullptr);

    // Starts breathing from full opacity; stopping returns to it.
    void start();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] double opacity() const;

    // The wave, for tests and painters: the level shown at `seconds` into a breath, its
    // opacity, and the offsets (seconds, within one period) at which the level changes.
    [[nodiscard]] static int levelAt(const Shape &shape, double seconds);
    [[nodiscard]] static double levelOpacity(const Shape &shape, int level);
    [[nodiscard]] static std::vector<double> changeTimes(const Shape &shape);

private:
    void onTimer();
    void scheduleNext();

    Shape m_shape;
    std::function<void()> m_onChange;
    std::vector<double> m_changes; // sorted offsets within a period
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_level;
    bool m_running = false;
};

} // namespace Anim
