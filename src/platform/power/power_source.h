#pragma once

#include <QObject>
#include <QString>

#include <optional>

// One reading of the battery that powers the machine, as the system reports it, before any of
// the product's rules (rounding, clamping, thresholds) is applied.
struct BatteryReading
{
    // Present charge; nothing when the system gives none. Out of `maximum`.
    std::optional<double> current;
    double maximum = 100;
    bool charging = false;
    bool pluggedIn = false;
    int minutesToEmpty = 0; // 0 when unknown
    int minutesToFull = 0; // 0 when unknown
    friend bool operator==(const BatteryReading &, const BatteryReading &) = default;
};

// The machine's power supply. Readings are pushed by the system: nothing polls.
class PowerSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The battery as last read; nothing without one (or before the first read arrives).
    [[nodiscard]] virtual std::optional<BatteryReading> battery() const = 0;
    // Starts following the system's changes; the first read may arrive later. Once only.
    virtual void start() = 0;
    // Names where readings come from, for the start-up log line.
    [[nodiscard]] virtual QString description() const = 0;

signals:
    // After a read that found something other than the previous one (a burst of system signals
    // gives one read).
    void changed();
};
