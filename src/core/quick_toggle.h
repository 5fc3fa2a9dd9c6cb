#pragma once

#include <QList>
#include <QString>

#include <optional>

// The one-tap system actions of the quick toggles; the raw value is the case name.
enum class QuickToggle {
    darkMode,
    keepAwake,
    mute,
    screenshot,
    screenshotToFile,
    sleepDisplay,
    lockScreen,
    hideDesktopIcons,
    showHiddenFiles,
    dockAutohide,
    ejectDisks,
    emptyTrash,
};

namespace QuickToggleNames {
[[nodiscard]] const QList<QuickToggle> &all();
[[nodiscard]] QString rawValue(QuickToggle toggle);
[[nodiscard]] std::optional<QuickToggle> fromRawValue(const QString &raw);
// Every toggle but screenshotToFile and dockAutohide, in declaration order.
[[nodiscard]] const QList<QuickToggle> &defaultVisible();
} // namespace QuickToggleNames
