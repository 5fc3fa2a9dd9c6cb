#pragma once

#include <QString>

// Fixed, unlocalised texts of usage figures.
namespace AIFormat {
// "999", "12.3k", "2.36M", "1.00B".
[[nodiscard]] QString tokens(qint64 n);
// "0m 07s" below an hour, else "1h 05m".
[[nodiscard]] QString duration(double seconds);
// "42m" below an hour, else "4h 5m".
[[nodiscard]] QString remaining(double seconds);
// "$0", "<$0.01" or "$1.23".
[[nodiscard]] QString cost(double usd);
} // namespace AIFormat
