#pragma once

#include "platform/power/power_source.h"

// A power source set by tests: set() publishes at once, like a read after a system signal.
class FakePowerSource final : public PowerSource
{
    Q_OBJECT
public:
    [[nodiscard]] std::optional<BatteryReading> battery() const override { return m_battery; }
    void start() override { ++m_starts; }
    [[nodiscard]] QString description() const override { return QStringLiteral("a test source"); }

    void set(std::optional<BatteryReading> battery)
    {
        m_battery = std::move(battery);
        emit changed();
    }
    // Changes the reading without a signal (as before the first read).
    void preset(std::optional<BatteryReading> battery) { m_battery = std::move(battery); }
    [[nodiscard]] int starts() const { return m_starts; }

private:
    std::optional<BatteryReading> m_battery;
    int m_starts = 0;
};
