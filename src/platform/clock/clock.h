#pragma once

#include <QDateTime>
#include <QObject>

class ClockTimer;

// Time and timers as a seam: services take a Clock so tests can drive them with ManualClock.
class Clock
{
public:
    virtual ~Clock() = default;

    // Wall-clock time (local time zone); may jump (sleep, NTP, tests).
    [[nodiscard]] virtual QDateTime now() const = 0;
    // The same instant as milliseconds since 1970 UTC. No time-zone lookup: what a frequent
    // tick reads (a local QDateTime re-reads the zone each time).
    [[nodiscard]] virtual qint64 epochMs() const { return now().toMSecsSinceEpoch(); }
    // Milliseconds on a clock that never jumps backwards.
    [[nodiscard]] virtual qint64 monotonicMs() const = 0;
    // Milliseconds on a clock that never jumps and keeps counting while the machine sleeps.
    [[nodiscard]] virtual qint64 bootTimeMs() const = 0;
    // A stopped timer owned by parent, driven by this clock.
    [[nodiscard]] virtual ClockTimer *createTimer(QObject *parent) = 0;

    // The real clock, backed by QTimer.
    [[nodiscard]] static Clock &system();
};

// A single-shot or repeating timer; stopped until start() is called.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    [[nodiscard]] bool isSingleShot() const { return m_singleShot; }
    void setInterval(qint64 ms) { m_interval = ms; }
    [[nodiscard]] qint64 interval() const { return m_interval; }

    // (Re)starts with the current interval, or with ms and remembers it.
    virtual void start() = 0;
    void start(qint64 ms)
    {
        m_interval = ms;
        start();
    }
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;

signals:
    void timeout();

private:
    bool m_singleShot = true;
    qint64 m_interval = 0;
};
