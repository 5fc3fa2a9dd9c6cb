#pragma once

#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;

// What the quiet rules look at: whether a screen shows a full-screen window, and whether another
// process has a camera open. The X11 probe also says when the windows in front changed.
class QuietProbe : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual bool isFullScreen(const QRect &screenFrame) = 0;
    [[nodiscard]] virtual bool anyCameraRunning() = 0;
    // Whether changed() fires for every change of either fact, so nothing needs to poll.
    [[nodiscard]] virtual bool reportsEveryChange() const { return false; }

signals:
    // A fact may have changed (the window in front, its state, a camera scan finished):
    // re-check now rather than at the next tick.
    void changed();
};

// A probe for scripted checks of the quiet rules: the camera counts as held by another
// application, as in a call; full screen is the given probe's.
class CallQuietProbe final : public QuietProbe
{
    Q_OBJECT
public:
    explicit CallQuietProbe(QuietProbe &screen, QObject *parent = nullptr);
    [[nodiscard]] bool isFullScreen(const QRect &screenFrame) override { return m_screen.isFullScreen(screenFrame); }
    [[nodiscard]] bool anyCameraRunning() override { return true; }
    [[nodiscard]] bool reportsEveryChange() const override { return m_screen.reportsEveryChange(); }

private:
    QuietProbe &m_screen;
};

// Keeps the notch quiet in full screen and during calls: re-checks whenever the probe reports a
// change (and every 2 s when the probe cannot report every change), and calls onChange when
// either fact flips.
class QuietMonitor final : public QObject
{
    Q_OBJECT
public:
    QuietMonitor(QuietProbe &probe, Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] bool fullScreen() const { return m_fullScreen; }
    [[nodiscard]] bool cameraBusyElsewhere() const { return m_cameraBusyElsewhere; }

    std::function<void()> onChange;
    // The notch's screen; nothing without a notch.
    std::function<std::optional<QRect>()> screen;
    // Whether the app's own mirror is what holds the camera (set by the camera tool).
    std::function<bool()> ownCameraInUse;

    void start();
    void refresh();

private:
    QuietProbe &m_probe;
    Clock &m_clock;
    ClockTimer *m_timer = nullptr;
    bool m_fullScreen = false;
    bool m_cameraBusyElsewhere = false;
};
