#pragma once

#include <QList>
#include <QString>

#include <optional>

// The cells the dashboard can show; it always shows exactly eight.
enum class DashTile {
    today,
    launcher,
    pomodoro,
    dayProgress,
    tasks,
    notes,
    reminders,
    quickToggles,
    music,
    aiUsage,
    systemStats,
    shelf,
    screenTime,
    devServers,
};

namespace DashTiles {
[[nodiscard]] const QList<DashTile> &all();
// The first eight cases.
[[nodiscard]] const QList<DashTile> &defaultLayout();
[[nodiscard]] QString rawValue(DashTile tile);
[[nodiscard]] std::optional<DashTile> fromRawValue(const QString &raw);
[[nodiscard]] QString title(DashTile tile);
[[nodiscard]] QString icon(DashTile tile);
[[nodiscard]] QString blurb(DashTile tile);
// Cut or filled to eight distinct tiles: the user's order first, then the default layout,
// then the remaining tiles in declaration order.
[[nodiscard]] QList<DashTile> normalized(const QList<DashTile> &tiles);
} // namespace DashTiles
