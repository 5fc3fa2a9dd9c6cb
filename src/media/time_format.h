#pragma once

#include <QString>

namespace MediaTime {

// "m:ss" below an hour, "h:mm:ss" from an hour on, rounded down. Not a number or a negative
// value reads "0:00"; huge values are clamped before they become an integer.
[[nodiscard]] QString format(double seconds);

} // namespace MediaTime
