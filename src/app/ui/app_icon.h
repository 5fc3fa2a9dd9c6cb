#pragma once

#include <QIcon>

// The app's own icon, drawn from the SVG compiled into the binary at the sizes window managers
// and taskbars ask for (their title bars take 16 px, window lists up to 64 px).
namespace AppIcon {

inline constexpr int kSizes[] = {16, 24, 32, 48, 64};

// Empty when the SVG cannot be read.
[[nodiscard]] QIcon make();

} // namespace AppIcon
