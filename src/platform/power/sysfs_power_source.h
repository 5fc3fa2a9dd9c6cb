#pragma once

#include "platform/linux_backend.h"

#include "platform/power/power_source.h"

#include <memory>

class QTimer;

// Reads the kernel's power-supply folder (<sys>/class/power_supply) and re-reads it when udev
// announces a power-supply change. The battery is the first entry of type Battery that powers
// the system (no scope, or scope System) and is present; a mouse's or a phone's is passed over.
class SysfsPowerSource final : public PowerSource
{
    Q_OBJECT
public:
    explicit SysfsPowerSource(QString sysRoot = QStringLiteral("/sys"), QObject *parent = nullptr);
    ~SysfsPowerSource() override;

    [[nodiscard]] std::optional<BatteryReading> battery() const override { return m_battery; }
    void start() override;
    [[nodiscard]] QString description() const override;

    // The reading of one power-supply folder laid out as the kernel does.
    [[nodiscard]] static std::optional<BatteryReading> readFolder(const QString &powerSupplyDir);
    // Reads again now and announces a difference.
    void reread();

private:
    struct Udev;
    QString m_dir;
    std::optional<BatteryReading> m_battery;
    std::unique_ptr<Udev> m_udev;
    QTimer *m_settle = nullptr;
};
