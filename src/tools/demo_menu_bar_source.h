#pragma once

#include "tools/menu_bar_source.h"

// A demo's tray: six icons a Linux desktop's tray typically holds, drawn from the icon theme
// (three of them hidden). A watcher always runs; no item stands behind the icons.
class DemoMenuBarSource final : public MenuBarSource
{
    Q_OBJECT
public:
    using MenuBarSource::MenuBarSource;
    [[nodiscard]] bool hasWatcher() const override { return true; }
    [[nodiscard]] QList<MenuBarIcon> icons() const override;
};
