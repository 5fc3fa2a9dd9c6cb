/*
 * Turns power-source readings into cached battery state and brief flashes of the live activity.
 * Construction takes one silent reading, so the getters have values before start() connects to the
 * source; from then on each change signal runs through read() and ends in changed(). Two warning
 * flags persist between readings, so a charge that stays low does not flash on each report.
 */
#include "tools/battery_monitor.h"

#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/power/power_source.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPlugFlashSeconds = 4.0;
constexpr double kLowFlashSeconds = 6.0;
} // namespace

BatteryMonitor::BatteryMonitor(PowerSource &source, LiveActivityCenter &center, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_center(center)
{
    read(true);
}

void BatteryMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    // Connected before the source starts, so a change announced while it starts is not lost. The
    // flag is evaluated at each signal, not once here.
    connect(&m_source, &PowerSource::changed, this, [this] { read(!m_hasBattery); });
    m_source.start();
    DebugLog::write([this] { return QStringLiteral("battery: reading from ") + m_source.description(); });
}

void BatteryMonitor::read(bool initial)
{
    const std::optional<BatteryReading> reading = m_source.battery();
    if (!reading) {
        // The percentage and plug state keep their last values here; hasBattery() is what tells
        // them apart from a current reading.
        m_hasBattery = false;
        emit changed();
        return;
    }
    apply(*reading, initial);
    emit changed();
}

void BatteryMonitor::apply(const BatteryReading &r, bool initial)
{
    // Without a present charge the percentage stays as it was: a raw maximum must not divide it.
    int raw = m_percent;
    if (r.current) {
        // A charge of 43 against a maximum of 50 gives 86; with a maximum below 1 the charge
        // itself is taken as the percentage.
        if (r.maximum >= 1)
            raw = int(std::lround(*r.current / r.maximum * 100.0));
        else
            raw = int(std::lround(*r.current));
    }
    const int minutes = r.pluggedIn ? r.minutesToFull : r.minutesToEmpty;
    const bool wasPluggedIn = m_isPluggedIn;

    m_percent = std::clamp(raw, 0, 100);
    m_isCharging = r.charging;
    m_isPluggedIn = r.pluggedIn;
    m_minutesRemaining = minutes >= 1 ? std::optional<int>(minutes) : std::nullopt;

    if (!initial) {
        bool checkLow = !m_isPluggedIn;
        if (wasPluggedIn != m_isPluggedIn) {
            m_center.flash(Activity::Battery {m_percent, m_isPluggedIn}, kPlugFlashSeconds);
            if (m_isPluggedIn) {
                m_warnedBelow20 = false;
                m_warnedBelow10 = false;
            }
        }
        if (checkLow) {
            bool flash = false;
            // Tested first and sets both flags: a drop from 25 straight to 8 flashes once, and a
            // later 15 stays quiet.
            if (raw <= 9 && !m_warnedBelow10) {
                m_warnedBelow10 = true;
                m_warnedBelow20 = true;
                flash = true;
            } else if (raw <= 19 && !m_warnedBelow20) {
                m_warnedBelow20 = true;
                flash = true;
            }
            if (flash)
                m_center.flash(Activity::Battery {m_percent, false}, kLowFlashSeconds);
        }
    }
    m_hasBattery = true;
}
