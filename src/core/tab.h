#pragma once

#include "core/palette.h"

#include <QList>
#include <QString>

#include <optional>

// The seventeen tools, in rail order. The raw value is also the persisted form.
enum class Tab {
    dashboard,
    today,
    tasks,
    reminders,
    notes,
    focus,
    aiUsage,
    devServers,
    menuBar,
    calc,
    music,
    shelf,
    screenTime,
    stats,
    mirror,
    game,
    support,
};

namespace Tabs {
[[nodiscard]] const QList<Tab> &all();
[[nodiscard]] QString rawValue(Tab tab);
// Exact match only, letter case included.
[[nodiscard]] std::optional<Tab> fromRawValue(const QString &raw);
[[nodiscard]] QString title(Tab tab);
// Symbol name, resolved to an icon by the icon table.
[[nodiscard]] QString icon(Tab tab);
[[nodiscard]] Rgba tint(Tab tab);
[[nodiscard]] QString blurb(Tab tab);
} // namespace Tabs
