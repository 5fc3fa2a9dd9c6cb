/*
 * Turns a signed byte count into short decimal-unit text. formatByteCount takes off the sign and
 * passes the magnitude to magnitudeText, which words counts below 1000 in bytes and otherwise
 * climbs kUnits until the rounded number fits.
 */
#include "core/byte_format.h"

#include <array>
#include <cmath>

namespace {

struct Unit
{
    const char *name;
    int decimals;
};

constexpr std::array<Unit, 6> kUnits {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

QString magnitudeText(quint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    double value = static_cast<double>(bytes) / 1000.0;
    // Rounding comes before the unit is chosen: 999,999 starts as 999.999, rounds to 1000 at no
    // decimals, so it moves on as 0.999999 and becomes "1 MB". The last unit accepts whatever is
    // left.
    for (size_t i = 0; i < kUnits.size(); ++i) {
        const double scale = std::pow(10.0, kUnits[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000.0 || i + 1 == kUnits.size()) {
            QString text = QString::number(rounded, 'f', kUnits[i].decimals);
            // Without this check "100" would lose its zeros and read "1 KB".
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
            return text + QLatin1Char(' ') + QLatin1String(kUnits[i].name);
        }
        value /= 1000.0;
    }
    return {};
}

} // namespace

QString formatByteCount(qint64 bytes)
{
    if (bytes < 0) {
        // The magnitude of the smallest qint64 does not fit in qint64.
        const quint64 magnitude = static_cast<quint64>(-(bytes + 1)) + 1;
        return QLatin1Char('-') + magnitudeText(magnitude);
    }
    return magnitudeText(static_cast<quint64>(bytes));
}
