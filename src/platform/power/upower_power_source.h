#pragma once

#include "platform/linux_backend.h"

#include "platform/power/power_source.h"

#include <QDBusConnection>
#include <QVariantMap>

class Clock;
class ClockTimer;
class QDBusMessage;
class QDBusServiceWatcher;

// Reads the battery from UPower's display device (the machine's batteries as one) and the
// daemon's OnBattery, and follows the change signals of those two objects only: another device,
// however many there are and however often they change, costs nothing. A change signal carries
// its new values, so it is applied without a call; signals are gathered for at most 100 ms from
// the first one, so a steady stream cannot postpone the reading. Every call has a short time-out;
// a read whose replies fail (UPower going away) keeps the last reading.
class UPowerPowerSource final : public PowerSource
{
    Q_OBJECT
public:
    static constexpr int kSettleMs = 100;
    static constexpr int kCallTimeoutMs = 3000;
    static inline const QString kDisplayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

    // The clock paces the gathering of change signals.
    UPowerPowerSource(QDBusConnection bus, Clock &clock, QObject *parent = nullptr);
    ~UPowerPowerSource() override;

    [[nodiscard]] std::optional<BatteryReading> battery() const override { return m_battery; }
    void start() override;
    [[nodiscard]] QString description() const override { return QStringLiteral("UPower"); }

    // Readings worked out so far (from replies or from change signals).
    [[nodiscard]] int reads() const { return m_reads; }
    // Calls sent to UPower so far.
    [[nodiscard]] int calls() const { return m_calls; }
    // Change signals of the two objects taken in so far.
    [[nodiscard]] int signalsTaken() const { return m_signals; }

private Q_SLOTS:
    void onPropertiesChanged(const QDBusMessage &message);

private:
    enum Object { daemon, display };
    void settleSoon();
    void settle();
    void fetch(Object object);
    void publish();

    QDBusConnection m_bus;
    std::optional<BatteryReading> m_battery;
    QVariantMap m_properties[2];
    bool m_known[2] = {false, false};
    bool m_stale[2] = {false, false}; // to be read again at the next settle
    bool m_inFlight[2] = {false, false};
    bool m_dirty = false; // values changed since the last reading
    ClockTimer *m_settle = nullptr;
    QDBusServiceWatcher *m_owner = nullptr;
    bool m_started = false;
    int m_reads = 0;
    int m_calls = 0;
    int m_signals = 0;
};
