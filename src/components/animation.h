#pragma once

#include "components/notch_theme.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

// Motion for painted widgets: values that widgets read in paintEvent, stepped by one app-wide
// ticker that runs only while something moves (no timer at all when idle).
namespace Anim {

// Off for tests and screenshots: values jump to their targets at once.
void setDisabled(bool disabled);
[[nodiscard]] bool disabled();
// Tuning aid: 1 is normal speed, 10 runs every animation ten times slower.
void setSlowFactor(double factor);
[[nodiscard]] double slowFactor();

// Something the ticker steps. step() returns false once it has come to rest.
class Animated
{
public:
    virtual ~Animated();
    virtual bool step(double seconds) = 0;

protected:
    void startTicking();
    void stopTicking();
    [[nodiscard]] bool isTicking() const { return m_ticking; }

private:
    friend class Ticker;
    bool m_ticking = false;
    // Not stepped yet since it started: its first step is one frame, however long whatever
    // started it held the event loop, so its first frame shows where it begins.
    bool m_fresh = false;
};

class Ticker final : public QObject
{
    Q_OBJECT
public:
    static Ticker &instance();

    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }
    [[nodiscard]] int activeCount() const;
    // Steps every active animation by `seconds` at once (tests and screenshots).
    void advance(double seconds);
    // Frame interval of the running ticker.
    static constexpr int kFrameMs = 16;

private:
    friend class Animated;
    Ticker();
    void add(Animated *animated);
    void remove(Animated *animated);
    void onFrame();
    void stepAll(double seconds);

    std::vector<Animated *> m_active;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    bool m_stepping = false;
};

// A value pulled towards its target by a spring; keeps its velocity when retargeted.
class SpringValue final : public Animated
{
public:
    SpringValue(NotchTheme::Spring spring, double initial, std::function<void()> onUpdate = {});
    SpringValue(const SpringValue &) = delete;
    SpringValue &operator=(const SpringValue &) = delete;
    ~SpringValue() override;

    void setTarget(double target);
    void snapTo(double value);
    void setOnUpdate(std::function<void()> onUpdate) { m_onUpdate = std::move(onUpdate); }

    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] double target() const { return m_target; }
    [[nodiscard]] double velocity() const { return m_velocity; }
    [[nodiscard]] bool isMoving() const { return isTicking(); }

    bool step(double seconds) override;

private:
    NotchTheme::Spring m_spring;
    double m_value;
    double m_target;
    double m_velocity = 0;
    double m_span = 1;
    std::function<void()> m_onUpdate;
};

// A value moving at constant speed to its target over a fixed duration.
class LinearValue final : public Animated
{
public:
    LinearValue(double durationSeconds, double initial, std::function<void()> onUpdate = {});
    LinearValue(const LinearValue &) = delete;
    LinearValue &operator=(const LinearValue &) = delete;
    ~LinearValue() override;

    void setTarget(double target);
    void snapTo(double value);
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] double target() const { return m_target; }
    [[nodiscard]] bool isMoving() const { return isTicking(); }

    bool step(double seconds) override;

private:
    double m_duration;
    double m_value;
    double m_from;
    double m_target;
    double m_elapsed = 0;
    std::function<void()> m_onUpdate;
};

// A callback run on every frame until it returns false or stop() is called.
class FrameCallback final : public Animated
{
public:
    explicit FrameCallback(std::function<bool(double seconds)> onFrame);
    FrameCallback(const FrameCallback &) = delete;
    FrameCallback &operator=(const FrameCallback &) = delete;
    ~FrameCallback() override;

    void start() { startTicking(); }
    void stop() { stopTicking(); }
    [[nodiscard]] bool isRunning() const { return isTicking(); }
    bool step(double seconds) override;

private:
    std::function<bool(double)> m_onFrame;
};

} // namespace Anim
