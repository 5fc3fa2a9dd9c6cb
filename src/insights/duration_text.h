#pragma once

#include <QString>

// Durations as the screen-time figures show them: "59s", "12m", "2h 2m".
namespace DurationText {
[[nodiscard]] QString shortText(double seconds);
} // namespace DurationText
