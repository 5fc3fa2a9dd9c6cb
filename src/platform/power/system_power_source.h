#pragma once

#include "platform/linux_backend.h"

#include "platform/power/power_source.h"

#include <QDBusConnection>

class Clock;

// The machine's power supply: the kernel's power-supply folder at first, and UPower as soon as
// the bus answers that it is there (running or activatable). The question is asked without
// waiting, so start-up never blocks on the system bus.
class SystemPowerSource final : public PowerSource
{
    Q_OBJECT
public:
    // The clock paces UPower's readings once it is in use.
    explicit SystemPowerSource(
        Clock &clock, QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    [[nodiscard]] std::optional<BatteryReading> battery() const override;
    void start() override;
    [[nodiscard]] QString description() const override;

private:
    void ask(const QString &method, const QVariantList &arguments, std::function<void(const QDBusMessage &)> answer);
    void useUPower();

    Clock &m_clock;
    QDBusConnection m_bus;
    PowerSource *m_current;
    bool m_started = false;
};
