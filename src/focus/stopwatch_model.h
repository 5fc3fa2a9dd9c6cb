#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

class Clock;
class ClockTimer;
class LiveActivityCenter;

// The one stopwatch: completed segments plus the running one, so pausing never drifts.
// Refreshes `elapsed` ten times a second while running. Main thread only.
class StopwatchModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;

    StopwatchModel(Clock &clock, LiveActivityCenter &activities, QObject *parent = nullptr);

    [[nodiscard]] bool isRunning() const { return m_isRunning; }
    [[nodiscard]] double elapsed() const { return m_elapsed; }
    // Nothing appends laps; reset() empties the list.
    [[nodiscard]] const QList<double> &laps() const { return m_laps; }

    void start();
    void pause();
    void reset();

    // The focus view's text: tenths floored, "%02d:%02d.%d"; from an hour "%d:%02d:%02d".
    [[nodiscard]] static QString format(double seconds);
    // The collapsed notch's text: whole seconds truncated, "%02d:%02d" or "%d:%02d:%02d".
    [[nodiscard]] static QString compactFormat(double seconds);

signals:
    void stateChanged();
    void elapsedChanged();

private:
    void tick();
    void publish();

    Clock &m_clock;
    LiveActivityCenter &m_activities;
    bool m_isRunning = false;
    double m_elapsed = 0;
    QList<double> m_laps;
    ClockTimer *m_timer = nullptr;
    std::optional<qint64> m_segmentStartMs; // on the boot clock
    double m_accumulated = 0;
    double m_lapAnchor = 0;
};
