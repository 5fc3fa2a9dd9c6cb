#pragma once

#include "platform/power/power_source.h"

#include <QDBusConnection>

class QDBusMessage;
class QDBusServiceWatcher;
class QTimer;

// Reads the battery from UPower and follows its device, property and owner changes (events
// only, also while there is no battery). A burst of signals less than 100 ms apart is one read;
// a read whose replies fail (UPower going away) keeps the last reading.
class UPowerPowerSource final : public PowerSource
{
    Q_OBJECT
public:
    explicit UPowerPowerSource(QDBusConnection bus, QObject *parent = nullptr);
    ~UPowerPowerSource() override;

    [[nodiscard]] std::optional<BatteryReading> battery() const override { return m_battery; }
    void start() override;
    [[nodiscard]] QString description() const override { return QStringLiteral("UPower"); }

    // Whether UPower runs on bus or can be started there.
    [[nodiscard]] static bool isAvailable(QDBusConnection bus);
    // Reads finished so far (successful or not).
    [[nodiscard]] int reads() const { return m_reads; }

private Q_SLOTS:
    void onSignal(const QDBusMessage &message);

private:
    struct Pending;
    void read();
    void finish(const Pending &pending);

    QDBusConnection m_bus;
    std::optional<BatteryReading> m_battery;
    QTimer *m_settle = nullptr;
    QDBusServiceWatcher *m_owner = nullptr;
    bool m_started = false;
    int m_generation = 0;
    int m_reads = 0;
};
