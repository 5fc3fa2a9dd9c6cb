#pragma once

#include <QObject>

#include <optional>

class LiveActivityCenter;
class PowerSource;
struct BatteryReading;

// Follows the battery that powers the machine and makes the notch react: plugging the charger
// in or out flashes the battery activity for 4 s; on battery power, the charge first falling
// below 20 % and again below 10 % flashes it for 6 s, re-armed when the charger is next
// plugged in. Reads only when the power source announces a change; nothing polls.
class BatteryMonitor final : public QObject
{
    Q_OBJECT
public:
    BatteryMonitor(PowerSource &source, LiveActivityCenter &center, QObject *parent = nullptr);

    [[nodiscard]] int percent() const { return m_percent; }
    [[nodiscard]] bool isCharging() const { return m_isCharging; }
    [[nodiscard]] bool isPluggedIn() const { return m_isPluggedIn; }
    [[nodiscard]] bool hasBattery() const { return m_hasBattery; }
    // Minutes to full while plugged in, to empty otherwise; nothing when unknown.
    [[nodiscard]] std::optional<int> minutesRemaining() const { return m_minutesRemaining; }

    // Follows the source's changes from now on (also while there is no battery). Once only;
    // writes one log line naming where readings come from.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

signals:
    // After each read.
    void changed();

private:
    // The first read after there was no battery counts as initial: it never flashes.
    void read(bool initial);
    void apply(const BatteryReading &reading, bool initial);

    PowerSource &m_source;
    LiveActivityCenter &m_center;
    int m_percent = 100;
    bool m_isCharging = false;
    bool m_isPluggedIn = true;
    bool m_hasBattery = false;
    std::optional<int> m_minutesRemaining;
    bool m_started = false;
    bool m_warnedBelow20 = false;
    bool m_warnedBelow10 = false;
};
